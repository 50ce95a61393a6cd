// The one place a listing format becomes its renderer.
#include <memory>

#include "listing/renderer.h"

namespace vortel::listing {

// Maps a format to the function that makes its renderer and hands the stream and options on; the
// document context goes to the four UTF-8 formats.
std::unique_ptr<ListingRenderer> MakeRenderer(ListingFormat format, platform::ListingStream& out,
                                              const ListingOptions& options,
                                              const DocumentContext& context) {
  switch (format) {
    case ListingFormat::Json:
      return MakeJsonRenderer(out, options, context);
    case ListingFormat::Html:
      return MakeHtmlRenderer(out, options, context);
    case ListingFormat::JsonLines:
      return MakeJsonLinesRenderer(out, options, context);
    case ListingFormat::Site:
      return MakeSiteRenderer(out, options, context);
    case ListingFormat::Text:
      break;
  }
  // Reached by Text, and by a value outside the enumeration, so a renderer is always asked for.
  return MakeTextRenderer(out, options);
}

}  // namespace vortel::listing
