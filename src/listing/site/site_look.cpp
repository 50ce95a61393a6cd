// The site's own files beside its pages: the style that shows the feed as
// a page in a browser, and the page that finds a file's row by its
// permalink.
#include <string_view>

#include "listing/site/site_parts.h"

namespace vortel::listing::site {

const std::string_view kFeedStyle = R"xsl(
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:a="http://www.w3.org/2005/Atom">
<xsl:output method="html" encoding="utf-8"/>
<xsl:template match="/a:feed">
<html lang="en">
<head><meta charset="utf-8"/><meta name="viewport" content="width=device-width, initial-scale=1"/>
<title><xsl:value-of select="a:title"/></title>
<style>body{margin:0 auto;max-width:60rem;padding:1rem;font:15px/1.45 system-ui,sans-serif}li{margin:.5rem 0}.meta{color:#5b6474}</style>
</head>
<body>
<h1><xsl:value-of select="a:title"/></h1>
<p>This is a feed: give its address to a feed reader to be told of new files. <a href="{a:link[@rel='alternate']/@href}">The listing</a>.</p>
<ol>
<xsl:for-each select="a:entry">
<li><a href="{a:link[@rel='alternate']/@href}"><xsl:value-of select="a:title"/></a>
<span class="meta"><xsl:text> </xsl:text><xsl:value-of select="a:category/@term"/></span>
<div><xsl:value-of select="a:summary"/></div></li>
</xsl:for-each>
</ol>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
)xsl";

// The fragment is FOLDER/ID; the area's names, in the order of its rows,
// say which page the row is on.
const std::string_view kPermalinkScript = R"js(
(function () {
  var out = document.getElementById('found');
  var at = location.hash.slice(1), slash = at.indexOf('/');
  var folder = slash > 0 ? at.slice(0, slash) : '', id = at.slice(slash + 1);
  if (!/^[a-z0-9-]+$/.test(folder)) { out.textContent = 'This address names no file.'; return; }
  window.vortelNames = function (perPage, names) {
    var i = names.indexOf(id);
    if (i < 0) { out.textContent = 'This file is no longer listed.'; return; }
    var page = Math.floor(i / perPage) + 1;
    location.replace(folder + '/' + folder + (page > 1 ? '-p' + page : '') + '.html#' + id);
  };
  var s = document.createElement('script');
  s.src = folder + '/names.js';
  s.onerror = function () { out.textContent = 'This file is no longer listed.'; };
  document.head.appendChild(s);
})();
)js";

}  // namespace vortel::listing::site
