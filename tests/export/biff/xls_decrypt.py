"""Decrypts a password-protected workbook with msoffcrypto-tool.

Usage: xls_decrypt.py FILE PASSWORD OUTPUT

Exits 0 with the decrypted file written, 2 when the password is refused.
"""
import sys

import msoffcrypto
import msoffcrypto.exceptions


def main():
    with open(sys.argv[1], "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        if not office.is_encrypted():
            print("not encrypted")
            sys.exit(3)
        try:
            office.load_key(password=sys.argv[2])  # verifies the password
        except msoffcrypto.exceptions.InvalidKeyError as e:
            print("invalid key: %s" % e)
            sys.exit(2)
        with open(sys.argv[3], "wb") as out:
            office.decrypt(out)


main()
