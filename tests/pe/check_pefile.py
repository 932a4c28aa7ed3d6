#!/usr/bin/python3
"""An independent reader of the module: Debian's python3-pefile.

    check_pefile.py MODULE LS_JSON VERSION_JSON [STAGE]

Reads MODULE with pefile and checks that it agrees with `skin ls --json`
(LS_JSON) on every resource's type, name, language and size, in tree order,
and with `skin version --json` (VERSION_JSON) on the whole version record;
that the file has the shape of the module (PE32+ x86-64 DLL, GUI subsystem,
relocatable, no exports, nothing imported but KERNEL32.dll, no timestamp);
and, given STAGE, that every resource of type 23 holds the staged file's
bytes. Prints one line per failed check and "N passed, M failed".
"""
import json
import os
import re
import sys

import pefile

RT_VERSION = 16
RT_HTML = 23
LANG_KOREAN = 0x0412

VERSION_KEYS = ["Comments", "CompanyName", "FileDescription", "FileVersion", "InternalName",
                "LegalCopyright", "LegalTrademarks", "OriginalFilename", "PrivateBuild",
                "ProductName", "ProductVersion", "SpecialBuild"]


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL: " + what)
        return ok

    def equal(self, got, want, what):
        return self.check(got == want, "%s: pefile has %r, expected %r" % (what, got, want))


def ident(entry):
    """A directory entry's id as skin ls writes it: the string, or the number."""
    if entry.name is not None:
        return entry.name.decode("utf-16-le") if isinstance(entry.name, bytes) else str(entry.name)
    return entry.id


def name_string(entry):
    # pefile keeps string names as UnicodeStringWrapperPostProcessor; str() decodes
    # them as UTF-16 and never guesses.
    if entry.name is None:
        return entry.id
    return entry.name.decode() if hasattr(entry.name, "decode") else str(entry.name)


def resources(pe):
    out = []
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for n in t.directory.entries:
            for lang in n.directory.entries:
                d = lang.data.struct
                out.append({
                    "type": name_string(t), "name": name_string(n), "language": lang.id,
                    "size": d.Size, "codepage": d.CodePage, "rva": d.OffsetToData,
                })
    return out


def utf16_key(s):
    return s.encode("utf-16-be")


def check_shape(c, pe):
    fh, oh = pe.FILE_HEADER, pe.OPTIONAL_HEADER
    c.equal(fh.Machine, 0x8664, "machine")
    c.equal(oh.Magic, 0x20B, "optional header magic (PE32+)")
    c.check(fh.Characteristics & 0x2000, "the image is not marked as a DLL")
    c.check(not fh.Characteristics & 0x0001, "relocations are marked as stripped")
    c.equal(oh.Subsystem, 2, "subsystem (Windows GUI)")
    c.check(oh.DllCharacteristics & 0x40, "no dynamic base")
    reloc = oh.DATA_DIRECTORY[5]
    c.check(reloc.VirtualAddress and reloc.Size, "no base relocation table")
    c.equal(fh.TimeDateStamp, 0, "COFF time stamp (reproducible builds carry none)")
    exp = oh.DATA_DIRECTORY[0]
    c.check(exp.VirtualAddress == 0 and exp.Size == 0, "an export directory is present")
    dlls = [e.dll.decode() for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    c.check(all(d.upper() == "KERNEL32.DLL" for d in dlls), "imports other DLLs: %s" % dlls)
    c.check(not hasattr(pe, "DIRECTORY_ENTRY_DEBUG"), "a debug directory is present")


def check_tree(c, pe, res, listing):
    c.equal(len(res), len(listing), "number of resources against skin ls")
    for i, (mine, theirs) in enumerate(zip(res, listing)):
        for key in ("type", "name", "language", "size", "codepage"):
            if mine[key] != theirs.get(key):
                c.check(False, "resource %d (%s): %s is %r in pefile, %r in skin ls"
                        % (i, mine["name"], key, mine[key], theirs.get(key)))
                break
        else:
            c.check(True, "")
    types = [t.id for t in pe.DIRECTORY_ENTRY_RESOURCE.entries]
    c.equal(types, [RT_VERSION, RT_HTML], "resource types")
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        names = [ident(n) for n in t.directory.entries]
        if t.id == RT_HTML:
            c.check(all(isinstance(n, str) for n in names), "type 23 has numbered entries")
            keys = [utf16_key(n) for n in names if isinstance(n, str)]
            c.check(keys == sorted(keys) and len(set(keys)) == len(keys),
                    "type 23 names are not in ascending UTF-16 code-unit order")
            c.check(all(n == n.upper() for n in names if isinstance(n, str)),
                    "type 23 has names that are not upper case")
        elif t.id == RT_VERSION:
            c.equal(names, [1], "names under RT_VERSION")
        for n in t.directory.entries:
            langs = [lang.id for lang in n.directory.entries]
            if langs != [LANG_KOREAN]:
                c.check(False, "%s: languages %s, expected [1042]" % (ident(n), langs))


def check_stage(c, pe, res, stage):
    data = pe.get_memory_mapped_image()
    bad = []
    staged = set()
    for r in res:
        if r["type"] != RT_HTML:
            continue
        staged.add(r["name"])
        path = os.path.join(stage, *r["name"].split("/"))
        try:
            with open(path, "rb") as f:
                want = f.read()
        except OSError:
            bad.append("%s: no staged file" % r["name"])
            continue
        got = data[r["rva"]:r["rva"] + r["size"]]
        if got != want:
            bad.append("%s: bytes differ from the staged file" % r["name"])
    on_disk = set()
    for loc in ("EN_US", "ES_LA", "JP_JP", "KO_KR", "PT_BR"):
        for dirpath, _, files in os.walk(os.path.join(stage, loc)):
            for f in files:
                on_disk.add(os.path.relpath(os.path.join(dirpath, f), stage).replace(os.sep, "/"))
    for n in sorted(on_disk - staged):
        bad.append("%s: staged but not in the module" % n)
    for b in bad[:20]:
        print("  " + b)
    c.check(not bad, "%d resources disagree with the staged tree" % len(bad))


def check_version(c, pe, ver):
    fixed = pe.VS_FIXEDFILEINFO[0]
    mine = {
        "signature": fixed.Signature, "structVersion": fixed.StrucVersion,
        "fileVersionMS": fixed.FileVersionMS, "fileVersionLS": fixed.FileVersionLS,
        "productVersionMS": fixed.ProductVersionMS, "productVersionLS": fixed.ProductVersionLS,
        "flagsMask": fixed.FileFlagsMask, "flags": fixed.FileFlags, "os": fixed.FileOS,
        "type": fixed.FileType, "subtype": fixed.FileSubtype,
        "dateMS": fixed.FileDateMS, "dateLS": fixed.FileDateLS,
    }
    c.equal(mine, ver.get("fixed"), "fixed part against skin version")
    expected = {"signature": 0xFEEF04BD, "structVersion": 0x10000, "fileVersionMS": 0x40000,
                "fileVersionLS": 7, "productVersionMS": 0x40000, "productVersionLS": 7,
                "flagsMask": 0x3F, "flags": 0, "os": 0x40004, "type": 2, "subtype": 0,
                "dateMS": 0, "dateLS": 0}
    c.equal(mine, expected, "fixed part")

    tables, translations = {}, []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for st in info.StringTable:
                tables[st.LangID.decode()] = [(k.decode(), v.decode())
                                              for k, v in st.entries.items()]
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                raw = var.entry.get(b"Translation")
                if raw:
                    for pair in raw.split(","):
                        lang, cp = pair.split()
                        translations.append([int(lang, 16), int(cp, 16)])
    theirs = {k: list(v.items()) for k, v in ver.get("strings", {}).items()}
    c.equal(tables, theirs, "string tables against skin version")
    c.equal(list(tables), ["080004b0"], "string table keys")
    keys = [k for k, _ in tables.get("080004b0", [])]
    c.equal(keys, VERSION_KEYS, "string keys in order")
    values = dict(tables.get("080004b0", []))
    for k, v in (("FileVersion", "4, 0, 0, 7"), ("ProductVersion", "4, 0, 0, 7"),
                 ("OriginalFilename", "VDSkin.dll"), ("ProductName", "Kestrix")):
        c.equal(values.get(k), v, k)
    c.equal(translations, ver.get("translation"), "translation against skin version")
    c.equal(translations, [[0x0800, 0x04B0]], "translation")


# pefile's guard against resource trees that point many entries at the same
# bytes: once the sizes it has added up pass the file's size it warns, and
# goes on reading. The module stores each distinct content once, so its
# resources' sizes add up to more than the file; the warning is expected then
# and only then (the stated sum over the file's size, at most the real sum,
# and entries that do share bytes).
SHARED_WARNING = re.compile(r"^Resource size 0x([0-9a-f]+) exceeds file size 0x([0-9a-f]+), "
                            r"overlapping resources found\.$")


def unexplained_warnings(pe, res, file_size):
    total = sum(r["size"] for r in res)
    shared = len({(r["rva"], r["size"]) for r in res}) < len(res)
    out = []
    for w in pe.get_warnings():
        m = SHARED_WARNING.match(w)
        if m and shared and int(m.group(2), 16) == file_size and \
                file_size < int(m.group(1), 16) <= total:
            continue
        out.append(w)
    return out


def check_sharing(c, res):
    """Entries that share bytes share them whole: the same start and size."""
    spans = sorted((r["rva"], r["rva"] + r["size"], r["name"]) for r in res if r["size"])
    bad = []
    furthest = None
    for s in spans:
        if furthest and s[0] < furthest[1] and (s[0], s[1]) != (furthest[0], furthest[1]):
            bad.append("%s overlaps %s" % (s[2], furthest[2]))
        if not furthest or s[1] > furthest[1]:
            furthest = s
    for b in bad[:20]:
        print("  " + b)
    c.check(not bad, "%d resources overlap another's bytes without being the same" % len(bad))


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    module, ls_json, version_json = sys.argv[1:4]
    stage = sys.argv[4] if len(sys.argv) == 5 else None
    with open(ls_json) as f:
        listing = json.load(f)
    with open(version_json) as f:
        ver = json.load(f)
    c = Checks()
    pe = pefile.PE(module)
    res = resources(pe)
    warnings = unexplained_warnings(pe, res, os.path.getsize(module))
    c.check(not warnings, "pefile warnings: %s" % warnings)
    check_shape(c, pe)
    check_tree(c, pe, res, listing)
    check_sharing(c, res)
    if stage:
        check_stage(c, pe, res, stage)
    check_version(c, pe, ver)
    print("%d passed, %d failed" % (c.passed, c.failed))
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
