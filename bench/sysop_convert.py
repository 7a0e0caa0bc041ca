#!/usr/bin/env python3
"""The conversion as a sysop would script it, the benchmark's yardstick.

Run in the directory of KELPOD3.CFG with KELPOD3_DRIVE_D set to drive D:.
Reads the area listing named by KELPOD3.CFG and writes the area file, the
request file and KELPOD3.LOG, and prints the progress lines, as kelpod3 does
for a well-formed file base whose standard output is not a terminal. Names
are matched without regard to case, the first in byte order winning; each
file list is looked at with one stat (its directory listed when its own name
is missing).
"""
import os
import sys

EXCLUDED = (b"ALLFIX_BETA", b"ALLFIX_GAMMA", b"FILE_UPD")
WIDTH = 80

listings = {}


def listing(directory):
    """The entries of a directory, upper-cased, remembered for the run."""
    if directory not in listings:
        try:
            names = sorted(os.listdir(directory))
        except (FileNotFoundError, NotADirectoryError):
            names = []
        found = {}
        for name in names:
            found.setdefault(name.upper(), name)
        listings[directory] = found
    return listings[directory]


def host_directory(start, parts):
    """The host path of a directory, each part matched without case; None
    when one is missing."""
    path = start
    for part in parts:
        name = listing(path).get(part.upper())
        if name is None:
            return None
        path = os.path.join(path, name)
    return path


def split(dos_name):
    """The host directory a DOS name starts from, and its parts."""
    if dos_name[1:2] == b":":
        start, rest = os.environ["KELPOD3_DRIVE_D"].encode(), dos_name[2:]
    else:
        start, rest = b".", dos_name
    return start, [part for part in rest.split(b"\\") if part]


def host_path(dos_name):
    """The host path of a file: its own name when none matches."""
    start, parts = split(dos_name)
    directory = host_directory(start, parts[:-1])
    return os.path.join(directory, listing(directory).get(parts[-1].upper(), parts[-1]))


def file_list_size(directory):
    """The size of FILES.BBS in a directory; None when it is missing."""
    try:
        return os.stat(os.path.join(directory, b"FILES.BBS")).st_size
    except FileNotFoundError:
        pass
    for name in sorted(os.listdir(directory)):
        if name.upper() == b"FILES.BBS":
            return os.stat(os.path.join(directory, name)).st_size
    return None


class Console:
    """Standard output as kelpod3 writes it when it is not a terminal."""

    def __init__(self, out):
        self.out = out
        self.column = 0

    def text(self, item):
        if item and self.column and self.column + len(item) > WIDTH:
            self.line_end()
        self.out.write(item)
        self.column += len(item)

    def line(self, item):
        self.text(item)
        self.line_end()

    def tab(self, column):
        target = (column - 1) % WIDTH
        if self.column > target:
            self.line_end()
        self.out.write(b" " * (target - self.column))
        self.column = target

    def line_end(self):
        self.out.write(b"\r\n")
        self.column = 0


def convert(console):
    with open(host_path(b"KELPOD3.CFG"), "rb") as config:
        paths = config.read().split(b"\r\n")[:3]
    listing_file = open(host_path(paths[0]), "rb")
    lines = (raw.rstrip(b"\r\n") for raw in listing_file)
    area_file = open(host_path(paths[1]), "wb")
    request_file = open(host_path(paths[2]), "wb")
    log = open(host_path(b"KELPOD3.LOG"), "wb")
    count = 0
    for line in lines:
        item = line.strip(b" ")
        if b"FileDiv" in item:
            area_file.write(item + b"\r\n \r\n")
        elif item.startswith(b"FileArea") and not item[9:].startswith(EXCLUDED):
            block = [next(lines) for _ in range(4)]
            area_path = block[2][block[2].index(b":\\", 8) - 1:]
            directory = host_directory(*split(area_path))
            if directory is None:
                log.write(b"* Error  76  Path not found " + area_path + b"FILES.BBS\r\n")
                continue
            size = file_list_size(directory)
            if size is None:
                log.write(b"- Error  53  File not found " + area_path + b"FILES.BBS\r\n")
            elif size < 4:
                log.write(b"  " + area_path + b"FILES.BBS is empty.\r\n")
            else:
                area_file.write(b"    " + item + b"\r\n        " + block[0] + b"\r\n        " +
                                block[1] + b"\r\n        " + block[2] + b"\r\n    " + block[3] +
                                b"\r\n\r\n")
                request_file.write(b"Request path " + area_path[:len(block[1]) - 1] + b"\r\n")
                console.text(item[9:])
                console.tab(15)
                console.text(block[1][16:])
                console.tab(78)
                console.text(b" ")
                count += 1
    for output in (listing_file, area_file, request_file, log):
        output.close()
    return count


def main():
    console = Console(sys.stdout.buffer)
    console.text(b"\xc9")
    console.text(b"\xcd" * 78)
    console.line(b"\xbb")
    title = b"        KELPOD v2.00 Area file converter for file-area listings"
    console.line(b"\xba" + title.ljust(78) + b"\xba")
    console.text(b"\xc8")
    console.text(b"\xcd" * 78)
    console.line(b"\xbc")
    count = convert(console)
    console.text(b" %d " % count)
    console.line(b"File areas.")


main()
