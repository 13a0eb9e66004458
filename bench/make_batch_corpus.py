#!/usr/bin/env python3
"""Writes the batch benchmark's corpus: pages of log-uniform sizes between 2 and 200 KB, in
UTF-8 and windows-1252, as HTML5, HTML 4.01 and XHTML, the same for a given seed.

usage: make_batch_corpus.py FOLDER [PAGES] [SEED]   (defaults 2000 and 1)
"""
import math
import os
import random
import sys

DOCTYPES = {
    "html5": "<!DOCTYPE html>\n<html lang=\"en\">\n",
    "html401": ("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                "\"http://www.w3.org/TR/html4/strict.dtd\">\n<html lang=\"en\">\n"),
    "xhtml": ("<?xml version=\"1.0\" encoding=\"{charset}\"?>\n"
              "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
              "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">\n"),
}
WORDS = ("caf\u00e9 na\u00efve r\u00e9sum\u00e9 batch page check table link list "
         "item text value report \u00fcber stra\u00dfe").split()


def paragraph(rng, kind):
    words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(8, 40)))
    roll = rng.random()
    if roll < 0.05:
        return "<p>" + words + " <font color=red>old</font></p>\n"  # an error in every kind
    if roll < 0.10:
        return "<p>" + words + " &amp; &bogus; <b>bold</b></p>\n"  # an unknown entity
    if roll < 0.20:
        return "<ul><li>" + words + "</li><li><a href=\"page%d.html\">next</a></li></ul>\n" % rng.randint(0, 99)
    if kind == "xhtml":
        return "<p>" + words + "<br /></p>\n"
    return "<p>" + words + "<br></p>\n"


def page(rng, size, kind, charset):
    meta = ("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%s\" />\n" if kind == "xhtml"
            else "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%s\">\n") % charset
    head = DOCTYPES[kind].format(charset=charset) + "<head>\n" + meta + "<title>Page</title>\n</head>\n<body>\n"
    body = []
    length = len(head)
    while length < size:
        piece = paragraph(rng, kind)
        body.append(piece)
        length += len(piece)
    return head + "".join(body) + "</body>\n</html>\n"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    os.makedirs(folder, exist_ok=True)
    kinds = sorted(DOCTYPES)
    for i in range(pages):
        size = int(math.exp(rng.uniform(math.log(2048), math.log(200 * 1024))))
        kind = kinds[i % len(kinds)]
        charset = "utf-8" if i % 2 == 0 else "windows-1252"
        text = page(rng, size, kind, charset)
        with open(os.path.join(folder, "page%04d.html" % i), "wb") as out:
            out.write(text.encode("utf-8" if charset == "utf-8" else "cp1252"))


if __name__ == "__main__":
    main()
