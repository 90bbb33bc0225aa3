#!/usr/bin/env python3
"""Writes platform/db/engine/codepage_tables.cpp from Python's codec tables."""
import sys

PAGES = [(437, 'cp437'), (737, 'cp737'), (850, 'cp850'), (852, 'cp852'), (857, 'cp857'), (860, 'cp860'),
         (861, 'cp861'), (863, 'cp863'), (865, 'cp865'), (866, 'cp866'), (874, 'cp874'), (1250, 'cp1250'),
         (1251, 'cp1251'), (1252, 'cp1252'), (1253, 'cp1253'), (1254, 'cp1254'), (1255, 'cp1255'),
         (1256, 'cp1256'), (10000, 'mac_roman'), (10006, 'mac_greek'), (10007, 'mac_cyrillic'),
         (10029, 'mac_latin2')]


def main(path):
    out = ["// Generated from the code page definitions of the system's codec tables: the code point of",
           '// each byte 0x80..0xFF. Bytes a code page leaves undefined map to U+0080 + n, so they survive',
           '// a round trip.', '', '#include "db/engine/codepage_tables.h"', '', 'namespace vcl::codepage {', '',
           'const TCodePageTable kCodePageTables[] = {']
    for num, name in PAGES:
        vals = []
        for b in range(0x80, 0x100):
            try:
                vals.append(ord(bytes([b]).decode(name)))
            except UnicodeDecodeError:
                vals.append(b)
        out.append('    {%d, {' % num)
        for i in range(0, 128, 8):
            out.append('      ' + ', '.join('0x%04X' % v for v in vals[i:i + 8]) + ',')
        out.append('    }},')
    out += ['};', '', 'const int kCodePageTableCount = sizeof kCodePageTables / sizeof kCodePageTables[0];', '',
            '} // namespace vcl::codepage', '']
    with open(path, 'w') as f:
        f.write('\n'.join(out))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'platform/db/engine/codepage_tables.cpp')
