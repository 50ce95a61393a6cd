#!/usr/bin/env python3
"""Checks Atom feeds of vortel sites as feed readers see them: feedparser
takes each without complaint (bozo false), every entry has a link and an
id of its own, and the feed links itself.

  check_feed.py FEED...
"""
import sys

import feedparser


def main():
    failed = False
    for name in sys.argv[1:]:
        feed = feedparser.parse(name)
        problems = []
        if feed.bozo:
            problems.append("not well-formed: %s" % feed.bozo_exception)
        ids = [e.get("id") for e in feed.entries]
        if not feed.entries:
            problems.append("no entries")
        if len(set(ids)) != len(ids) or None in ids:
            problems.append("entry ids not unique")
        if any(not e.get("link") for e in feed.entries):
            problems.append("an entry without a link")
        if not any(l.get("rel") == "self" for l in feed.feed.get("links", [])):
            problems.append("no rel=self link")
        print("%s: %d entries, %s" % (name, len(feed.entries), "; ".join(problems) or "ok"))
        failed |= bool(problems)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
