"""Reads one message with Python's email package and prints what the mail
tests check as JSON: the decoded headers, the mailboxes of From and To,
the text part, the attachments (written to OUTDIR as attN) and the
parser's defects.

Usage: read_mail.py MESSAGE.eml OUTDIR
"""
import email
import email.policy
import json
import os
import sys


def main():
    path, out = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    result = {"headers": {}, "text": None, "attachments": [], "defects": []}
    for name in ("From", "Reply-To", "To", "Subject", "Organization", "Date", "Message-ID",
                 "X-Priority", "X-Confirm-Reading-To", "Return-Receipt-To", "MIME-Version"):
        if name in msg:
            result["headers"][name] = str(msg[name])
    # The mailboxes of the address headers as the package reads them.
    result["addresses"] = {}
    for name in ("From", "To"):
        if name in msg:
            result["addresses"][name] = [[a.display_name, a.addr_spec] for a in msg[name].addresses]
    result["content_type"] = msg.get_content_type()
    result["defects"] += [type(d).__name__ for d in msg.defects]
    for index, part in enumerate(msg.walk()):
        result["defects"] += [type(d).__name__ for d in part.defects]
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            target = os.path.join(out, "att%d" % len(result["attachments"]))
            with open(target, "wb") as f:
                f.write(part.get_payload(decode=True))
            result["attachments"].append({"filename": part.get_filename(),
                                          "content_type": part.get_content_type(),
                                          "path": target})
        elif part.get_content_type() == "text/plain" and result["text"] is None:
            result["text"] = part.get_content()
    print(json.dumps(result))


if __name__ == "__main__":
    main()
