#!/usr/bin/env python3
"""Writes calstool(1) from calstool's own help texts, so that the page and
--help never disagree.

    help-to-man.py CALSTOOL OUT

The general help (calstool --help) gives the synopsis, the description and
its sections; each command named under "Commands:" (but help) gets a section
of its own from 'calstool help COMMAND'. The texts are laid out as calstool
prints them: a line ending in ':' at the margin opens a section, a paragraph
at the margin is filled, an indented block keeps its lines and columns.
"""
import re
import subprocess
import sys


def run(calstool, *arguments):
    return subprocess.run([calstool, *arguments], check=True, capture_output=True,
                          text=True).stdout


def escape(text):
    """Roff text: backslashes and minus signs literal, no line read as a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def paragraphs(text):
    """The text's blocks, split at blank lines, as lists of lines."""
    block = []
    for line in text.rstrip("\n").split("\n"):
        if line.strip():
            block.append(line)
        elif block:
            yield block
            block = []
    if block:
        yield block


def heading_of(line):
    match = re.fullmatch(r"([A-Z][A-Za-z ]*):", line)
    return match.group(1) if match else None


def body(blocks, heading_request):
    """Roff for the blocks after the usage line and the description."""
    out = []
    for block in blocks:
        heading = heading_of(block[0])
        if heading:
            out.append('%s "%s"' % (heading_request, heading.upper()))
            block = block[1:]
            if not block:
                continue
        exit_status = re.match(r"Exit status: (.*)", block[0])
        if exit_status and heading_request == ".SH":
            out.append('.SH "EXIT STATUS"')
            block = [exit_status.group(1)] + block[1:]
        if block[0].startswith(" "):
            out += [".PP", ".nf"] + [escape(line) for line in block] + [".fi"]
        else:
            out += [".PP", escape(" ".join(line.strip() for line in block))]
    return out


def split_help(text):
    """The usage line, the description paragraphs and the remaining blocks."""
    blocks = list(paragraphs(text))
    usage = blocks[0][0]
    assert usage.startswith("Usage: "), "a help text starts with its usage line"
    rest = blocks[1:]
    description = []
    while rest and not heading_of(rest[0][0]) and not rest[0][0].startswith(" "):
        description.append(rest.pop(0))
    return usage[len("Usage: "):], description, rest


def commands_of(general):
    section = general.split("\nCommands:\n", 1)[1].split("\n\n", 1)[0]
    names = re.findall(r"^  ([a-z]+) ", section, re.MULTILINE)
    # A command with several forms has a line for each.
    return [name for name in dict.fromkeys(names) if name != "help"]


def main(calstool, out_path):
    general = run(calstool, "--help")
    version = run(calstool, "--version").split("\n", 1)[0].split()[-1]
    usage, description, rest = split_help(general)
    page = ['.TH CALSTOOL 1 "" "calstool %s" "User Commands"' % version,
            ".SH NAME", "calstool \\- inspect and convert CALS Type 1 raster files",
            ".SH SYNOPSIS", ".B " + escape(usage), ".SH DESCRIPTION"]
    for block in description:
        page += [".PP", escape(" ".join(line.strip() for line in block))]
    page += body(rest, ".SH")
    for command in commands_of(general):
        usage, description, rest = split_help(run(calstool, "help", command))
        page += ['.SH "THE %s COMMAND"' % command.upper(), ".PP", ".B " + escape(usage)]
        for block in description:
            page += [".PP", escape(" ".join(line.strip() for line in block))]
        page += body(rest, ".SS")
    page += [".SH SEE ALSO", ".BR ruzivoz (3)"]
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:])
