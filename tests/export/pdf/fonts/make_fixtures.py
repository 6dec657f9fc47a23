# Writes the small font fixtures of the font reader tests: a tiny TrueType
# font with a simple, a composite and a nested composite glyph (tiny.ttf),
# copies of it broken in one way each that the reader must refuse cleanly
# (broken-*.ttf), and odd ones it must pack (good-*.ttf). Run with python3
# and fontTools in this folder; the output is deterministic.
import struct
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.ttProgram import Program
from io import BytesIO


def tiny():
    fb = FontBuilder(1000, isTTF=True)
    order = ['.notdef', 'space', 'A', 'B', 'C']
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({32: 'space', 65: 'A', 66: 'B', 67: 'C'})
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0)); pen.lineTo((500, 0)); pen.lineTo((250, 700)); pen.closePath()
    a = pen.glyph()
    pen = TTGlyphPen(None)
    pen.moveTo((50, 50)); pen.lineTo((450, 50)); pen.lineTo((250, 600)); pen.closePath()
    notdef = pen.glyph()
    pen = TTGlyphPen({'A': a})
    pen.addComponent('A', (1, 0, 0, 1, 0, 0)); pen.addComponent('A', (1, 0, 0, 1, 0, 300))
    b = pen.glyph()
    pen = TTGlyphPen({'A': a, 'B': b})
    pen.addComponent('B', (1, 0, 0, 1, 0, 0))
    c = pen.glyph()
    fb.setupGlyf({'.notdef': notdef, 'space': TTGlyphPen(None).glyph(), 'A': a, 'B': b, 'C': c})
    fb.setupHorizontalMetrics({n: (500, 0) for n in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': 'Tiny', 'styleName': 'Regular'})
    fb.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.setupMaxp()
    prep = newTable('prep')
    prep.program = Program()
    prep.program.fromBytecode(b'\xb0\x01\x8b')  # PUSHB 1, INSTCTRL... a short program
    fb.font['prep'] = prep
    fb.updateHead(created=0x7C259DC0, modified=0x7C259DC0)
    fb.font.recalcTimestamp = False
    out = BytesIO()
    fb.save(out)
    return bytearray(out.getvalue())


def tables(data):
    n = struct.unpack('>H', data[4:6])[0]
    result = {}
    for i in range(n):
        rec = 12 + 16 * i
        tag = bytes(data[rec:rec + 4]).decode('latin-1')
        result[tag] = (rec,) + struct.unpack('>III', data[rec + 4:rec + 16])
    return result


def put16(data, at, v):
    data[at:at + 2] = struct.pack('>H', v)


def put32(data, at, v):
    data[at:at + 4] = struct.pack('>I', v)


base = tiny()
open('tiny.ttf', 'wb').write(base)
t = tables(base)
f = TTFont(BytesIO(bytes(base)))
gid = {n: i for i, n in enumerate(f.getGlyphOrder())}
short = f['head'].indexToLocFormat == 0
loca_at = t['loca'][2]
unit = 2 if short else 4


def loca_entry(data, i):
    at = loca_at + unit * i
    return struct.unpack('>H' if short else '>I', data[at:at + unit])[0] * (2 if short else 1)


def set_loca(data, i, byte_offset):
    at = loca_at + unit * i
    if short:
        put16(data, at, byte_offset // 2)
    else:
        put32(data, at, byte_offset)


def glyph_at(data, name):
    return t['glyf'][2] + loca_entry(data, gid[name])


cases = {}

d = bytearray(base); set_loca(d, len(gid), t['glyf'][3] + 64); cases['loca-past-glyf'] = d
d = bytearray(base); set_loca(d, gid['B'] + 1, loca_entry(d, gid['B']) - 2); cases['loca-decreasing'] = d
# B's second component refers to B itself, and C reaches B: a cycle.
d = bytearray(base); put16(d, glyph_at(d, 'B') + 10 + 2, gid['B']); cases['composite-cycle'] = d
# B's last component claims more components after it.
d = bytearray(base)
g = glyph_at(d, 'B') + 10
flags = struct.unpack('>H', d[g:g + 2])[0]
step = 4 + (4 if flags & 1 else 2)
put16(d, g + step, struct.unpack('>H', d[g + step:g + step + 2])[0] | 0x20)
cases['composite-runs-past-glyph'] = d
# A component index beyond the glyph count.
d = bytearray(base); put16(d, glyph_at(d, 'C') + 10 + 2, 999); cases['component-out-of-range'] = d
# The format-4 cmap subtable claims far more segments than it has.
d = bytearray(base)
cmap = t['cmap'][2]
for i in range(struct.unpack('>H', d[cmap + 2:cmap + 4])[0]):
    rec = cmap + 4 + 8 * i
    sub = cmap + struct.unpack('>I', d[rec + 4:rec + 8])[0]
    if struct.unpack('>H', d[sub:sub + 2])[0] == 4:
        put16(d, sub + 6, 0xFFFE)
cases['cmap-segments-overflow'] = d
# A name string that runs past the end of the name table.
d = bytearray(base)
name = t['name'][2]
for i in range(struct.unpack('>H', d[name + 2:name + 4])[0]):
    rec = name + 6 + 12 * i
    if struct.unpack('>HHHH', d[rec:rec + 8])[0:2] == (3, 1) and struct.unpack('>H', d[rec + 6:rec + 8])[0] == 1:
        put16(d, rec + 10, 0xFFF0)
        break
cases['name-string-past-table'] = d
# A table that reaches past the end of the file.
d = bytearray(base); put32(d, t['glyf'][0] + 12, len(base)); cases['table-past-file'] = d
# More horizontal metrics than the hmtx table holds.
d = bytearray(base); put16(d, t['hhea'][2] + 34, 0x4000); cases['hmtx-too-short'] = d
# A directory that claims more tables than the file holds.
d = bytearray(base); put16(d, 4, 0x2000); cases['directory-past-file'] = d
# A head table cut to 20 bytes.
d = bytearray(base); put32(d, t['head'][0] + 12, 20); cases['head-too-short'] = d
# A loca format that is neither 0 nor 1.
d = bytearray(base); put16(d, t['head'][2] + 50, 7); cases['loca-format-unknown'] = d

for name, data in sorted(cases.items()):
    open('broken-%s.ttf' % name, 'wb').write(data)

# An empty table at the offset of the next one (a mutant that once packed
# into different bytes the second time).
d = bytearray(base); put32(d, t['prep'][0] + 8, t['name'][2]); put32(d, t['prep'][0] + 12, 0)
open('good-empty-table-at-shared-offset.ttf', 'wb').write(d)
