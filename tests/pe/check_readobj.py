#!/usr/bin/python3
"""A third reader of the module: `llvm-readobj --coff-resources`.

    check_readobj.py MODULE READOBJ_OUTPUT LS_JSON

Reads the tree llvm-readobj prints (type, name, language, data RVA and size,
and the data it dumps) and checks that it lists the resources of
`skin ls --json` (LS_JSON) in the same order with the same sizes, and that
the bytes it dumps for each are the bytes pefile finds at that RVA of
MODULE (so that resources sharing one copy read back whole in both).
Prints one line per failed check and "N passed, M failed".
"""
import json
import re
import sys

import pefile

ID = re.compile(r"\(ID (\d+)\)\s*\[?$")
HEX_LINE = re.compile(r"^\s*[0-9A-F]{4,}: ((?:[0-9A-F]{2,8} ?)+)\s*\|")


def ident(text):
    m = ID.search(text)
    if m:
        return int(m.group(1))
    return text.rstrip(" [")


def parse(lines):
    out = []
    type_id = name = None
    cur = None
    in_data = False
    for line in lines:
        s = line.strip()
        if s.startswith("Type: "):
            type_id = ident(s[6:])
        elif s.startswith("Name: "):
            name = ident(s[6:])
        elif s.startswith("Language: "):
            cur = {"type": type_id, "name": name, "language": ident(s[10:]), "data": bytearray()}
            out.append(cur)
        elif s.startswith("DataRVA: ") and cur is not None:
            cur["rva"] = int(s[9:], 16)
        elif s.startswith("DataSize: ") and cur is not None:
            cur["size"] = int(s[10:])
        elif s.startswith("Codepage: ") and cur is not None:
            cur["codepage"] = int(s[10:])
        elif s == "Data (":
            in_data = True
        elif s == ")":
            in_data = False
        elif in_data and cur is not None:
            m = HEX_LINE.match(line)
            if m:
                cur["data"] += bytes.fromhex(m.group(1).replace(" ", ""))
    return out


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    module, readobj_out, ls_json = sys.argv[1:4]
    with open(readobj_out) as f:
        res = parse(f.read().splitlines())
    with open(ls_json) as f:
        listing = json.load(f)
    pe = pefile.PE(module, fast_load=True)
    passed = failed = 0

    def check(ok, what):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            print("FAIL: " + what)

    check(len(res) == len(listing),
          "llvm-readobj lists %d resources, skin ls %d" % (len(res), len(listing)))
    for i, (mine, theirs) in enumerate(zip(res, listing)):
        key = [mine[k] for k in ("type", "name", "language", "size", "codepage")]
        want = [theirs.get(k) for k in ("type", "name", "language", "size", "codepage")]
        check(key == want, "resource %d: llvm-readobj has %r, skin ls %r" % (i, key, want))
        data = bytes(mine["data"])
        at_rva = pe.get_data(mine["rva"], mine["size"])
        check(len(data) == mine["size"] and data == at_rva,
              "%s: llvm-readobj dumps %d bytes that differ from the %d at RVA 0x%x"
              % (mine["name"], len(data), mine["size"], mine["rva"]))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
