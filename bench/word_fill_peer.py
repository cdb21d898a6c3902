#!/usr/bin/python3
"""The peer of bench/word_fill: the same template and values filled with python-docx.

Usage: word_fill_peer.py TEMPLATE PICTURE OUT RUNS
Prints the mean milliseconds of one fill (open, replace, picture, save) inside the interpreter.
"""
import re
import sys
import time

from docx import Document
from docx.shared import Emu

template, picture, out, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
values = {"f%02d" % i: "值%02d & <%d>" % (i, i) for i in range(30)}
marker = re.compile(r"<#([^<>]+)>")


def fill():
    doc = Document(template)
    width = doc.sections[0].page_width - doc.sections[0].left_margin - doc.sections[0].right_margin
    for p in doc.paragraphs:
        text = p.text
        if text.strip().startswith("<#Pic="):
            for r in p.runs:
                r.text = ""
            p.runs[0].add_picture(picture, width=Emu(min(width, 800 * 9525)))
            continue
        if "<#" not in text:
            continue
        # python-docx sees runs, not markers: the paragraph's text goes into its first run.
        new = marker.sub(lambda m: values.get(m.group(1).lower(), m.group(0)), text)
        for r in p.runs[1:]:
            r.text = ""
        p.runs[0].text = new
    doc.save(out)


start = time.perf_counter()
for _ in range(runs):
    fill()
print("%.3f" % ((time.perf_counter() - start) * 1000 / runs))
