#!/usr/bin/python3
"""A copy of a module with one resource renamed and one byte of another changed.

    break_module.py MODULE OUT REFS

REFS is the list restest.exe reads (referrer, reference, base, resource,
status). The two resources are taken among those exactly one reference
names, so that each breaks one reference. The renamed resource keeps its
place in the sorted name directory (its last letter moves up by one), so
every other name is still found. Prints "renamed NAME" and "changed NAME".
"""
import collections
import sys

import pefile

RT_HTML = 23


def main():
    src, out, refs = sys.argv[1:4]
    counts = collections.Counter()
    with open(refs, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 5 and fields[4] == "resolved":
                counts[fields[3].upper()] += 1
    once = {name for name, n in counts.items() if n == 1}

    pe = pefile.PE(src, fast_load=False)
    data = bytearray(pe.__data__)
    html = next(e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == RT_HTML)
    entries = [e for e in html.directory.entries if e.name is not None]
    names = [str(e.name) for e in entries]
    taken = set(n.upper() for n in names)

    renamed = changed = None
    for i, e in enumerate(entries):
        name = names[i]
        if name.upper() not in once:
            continue
        if renamed is None:
            new = name[:-1] + chr(ord(name[-1]) + 1)
            later = names[i + 1].upper() if i + 1 < len(names) else None
            if new.upper() not in taken and (later is None or new.upper() < later):
                at = pe.get_offset_from_rva(e.name.get_rva() + 2 + 2 * (len(name) - 1))
                data[at:at + 2] = new[-1].encode("utf-16-le")
                renamed = name
                continue
        if changed is None:
            entry = e.directory.entries[0].data.struct
            if entry.Size > 0:
                at = pe.get_offset_from_rva(entry.OffsetToData) + entry.Size // 2
                data[at] ^= 0x20
                changed = name
        if renamed and changed:
            break
    if not (renamed and changed):
        sys.exit("break_module: no two resources named by exactly one reference each")
    with open(out, "wb") as f:
        f.write(data)
    print("renamed", renamed)
    print("changed", changed)


if __name__ == "__main__":
    main()
