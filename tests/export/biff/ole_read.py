"""Reads a compound file with olefile and prints what it found as JSON.

Usage: ole_read.py FILE [--metadata]

Every defect olefile notices is fatal (raise_defects at its lowest level),
and any warning it logs is listed under "warnings".
"""
import hashlib
import json
import logging
import sys

import olefile


class Collect(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.messages = []

    def emit(self, record):
        self.messages.append(record.getMessage())


def text(value):
    if isinstance(value, bytes):
        return value.decode("latin-1")
    if value is None:
        return None
    return str(value)


def main():
    collect = Collect()
    logging.getLogger("olefile").addHandler(collect)
    ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_UNSURE)
    streams = {}
    for path in ole.listdir(streams=True, storages=False):
        name = "/".join(path)
        data = ole.openstream(path).read()
        streams[name] = {"size": len(data), "md5": hashlib.md5(data).hexdigest()}
    metadata = {}
    if "--metadata" in sys.argv:
        metadata = read_metadata(ole)
    print(json.dumps({"streams": streams, "metadata": metadata,
                      "warnings": collect.messages}))


def read_metadata(ole):
    meta = ole.get_metadata()
    fields = ["codepage", "title", "subject", "author", "keywords", "comments",
              "last_saved_by", "revision_number", "creating_application",
              "create_time", "last_saved_time", "security", "codepage_doc",
              "category", "company", "manager"]
    return {f: text(getattr(meta, f, None)) for f in fields}


main()
