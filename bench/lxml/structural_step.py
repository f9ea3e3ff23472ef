#!/usr/bin/python3
"""The structural page step done with python3-lxml, for comparison with verodero's own.

Reads a result page and an engine entry's expressions, then times ITERATIONS rounds of: parse the whole
page with lxml's HTML parser (the same libxml2 parser), select the items, and take from each item its
title, first non-empty link and summary as text with runs of white space made one blank. Prints one
line per round: the CPU seconds that round took, then a last line with the number of items.

    structural_step.py PAGE ITERATIONS ITEMS TITLE ABSTRACT LINK [LINK ...]
"""
import sys
import time

import lxml.etree
import lxml.html


def text_of(result):
    if isinstance(result, list):
        if not result:
            return ""
        first = result[0]
        result = first if isinstance(first, str) else first.xpath("string(.)")
    return " ".join(str(result).split())


def step(page, items, title, abstract, links):
    document = lxml.html.document_fromstring(page, parser=lxml.html.HTMLParser(encoding="utf-8", no_network=True))
    found = []
    for item in items(document):
        link = ""
        for expression in links:
            link = text_of(expression(item)).strip()
            if link:
                break
        if link:
            found.append((text_of(title(item)), link, text_of(abstract(item)) if abstract else ""))
    return found


def main():
    page_path, iterations, items, title, abstract, *links = sys.argv[1:]
    with open(page_path, "rb") as page_file:
        page = page_file.read()
    items = lxml.etree.XPath(items)
    title = lxml.etree.XPath(title)
    abstract = lxml.etree.XPath(abstract) if abstract else None
    links = [lxml.etree.XPath(link) for link in links]
    found = []
    for _ in range(int(iterations)):
        start = time.process_time()
        found = step(page, items, title, abstract, links)
        print(time.process_time() - start)
    print(len(found))


if __name__ == "__main__":
    main()
