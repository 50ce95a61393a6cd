#!/usr/bin/env python3
"""Rebuilds of one site at once, round after round, under a reader.

Each round starts RUNS vortel --site runs on the same folder together; a
reader loops over the index and every file it links to (and what those
pages link to) the whole time. Passes when every run exits 0, the reader
never meets a missing or half-written file, and every page's address is
the same after the rounds as before them.

  concurrent_rebuilds.py VORTEL BOARD SITE [RUNS [ROUNDS]]
"""
import os
import re
import subprocess
import sys
import threading

HREF = re.compile(r'(?:href|src)="([^"#]+)')
MARK = b"<!DOCTYPE html>\n<!-- Made by vortel "
SCRIPT_MARK = b"// Made by vortel --site"


def whole(name, body):
    """Whether a file of the site is there whole: its mark and its end."""
    if name.endswith(".html"):
        return body.startswith(MARK) and body.endswith(b"</html>\n")
    if name.endswith(".js"):
        return body.startswith(SCRIPT_MARK) and body.endswith(b";\n") or body.endswith(b"})();\n")
    if name.endswith(".xml"):
        return body.startswith(b"<?xml") and body.endswith(b"</feed>\n")
    return len(body) > 0


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pages_of(site):
    """Every page's address below the site, the search index's apart."""
    found = set()
    for folder, _, files in os.walk(site):
        rel = os.path.relpath(folder, site)
        if rel.startswith("search-") or rel.startswith("."):
            continue
        for name in files:
            if name.endswith(".html"):
                found.add(os.path.normpath(os.path.join(rel, name)))
    return found


def main():
    vortel, board, site = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 6
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 8
    args = [vortel, "--site=" + site, "--quiet"]
    first = subprocess.run(args, cwd=board)
    if first.returncode != 0:
        sys.exit("the first build failed")
    before = pages_of(site)
    faults, reads = [], [0]
    building = [True]

    def reader():
        while building[0]:
            try:
                index = read(os.path.join(site, "index.html"))
            except OSError as e:
                faults.append("index.html: %s" % e)
                continue
            if not whole("index.html", index):
                faults.append("index.html half-written")
            for link in HREF.findall(index.decode("utf-8", "replace")):
                if "://" in link:
                    continue
                path = os.path.normpath(os.path.join(site, link))
                try:
                    body = read(path)
                except OSError as e:
                    faults.append("%s: %s" % (link, e))
                    continue
                reads[0] += 1
                if not whole(link, body):
                    faults.append(link + " half-written")
                if link.endswith(".html") and "/" in link:
                    folder = os.path.dirname(path)
                    for next_link in HREF.findall(body.decode("utf-8", "replace")):
                        if "://" in next_link or not next_link.endswith(".html"):
                            continue
                        try:
                            reads[0] += 1
                            if not whole(next_link, read(os.path.join(folder, next_link))):
                                faults.append(next_link + " half-written")
                        except OSError as e:
                            faults.append("%s from %s: %s" % (next_link, link, e))

    thread = threading.Thread(target=reader)
    thread.start()
    codes = []
    for _ in range(rounds):
        procs = [subprocess.Popen(args, cwd=board, stderr=subprocess.DEVNULL) for _ in range(runs)]
        codes += [p.wait() for p in procs]
    building[0] = False
    thread.join()
    after = pages_of(site)
    print("runs: %d, exit codes: %s" % (len(codes), sorted(set(codes))))
    print("reader: %d files read, %d faults" % (reads[0], len(faults)))
    for fault in faults[:20]:
        print("  " + fault)
    print("pages: %d before, %d after, %s" % (len(before), len(after),
                                              "the same" if before == after else "DIFFERENT"))
    if any(codes) or faults or before != after:
        sys.exit(1)


if __name__ == "__main__":
    main()
