#!/usr/bin/env python3
"""Generates src/core/platform/PinyinTable.inc: the first pinyin letter of every GBK Chinese character,
and src/core/platform/PinyinReadings.inc: the same characters' whole readings without tone marks.

Readings come from Unihan (Debian package unicode-data). A character's reading is its
kMandarin value; characters without one fall back to kHanyuPinyin, then kXHC1983, then
kTGHZ2013; the few that Unihan leaves unread take theirs from EXTRA_READINGS. The
table lists runs of consecutive code points, each with one letter per code point
(a space where a code point inside the run has no reading).

Readings are written in ASCII as they are typed: tone marks dropped, "ü" as "v" ("nǚ" -> "nv").

Usage: scripts/gen-pinyin-table.py [--unihan PATH] [--output PATH] [--readings-output PATH]
"""

import argparse
import bz2
import codecs
import os
import sys
import unicodedata

DEFAULT_UNIHAN = "/usr/share/unicode/Unihan_Readings.txt.bz2"
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                              "src", "core", "platform", "PinyinTable.inc")

# Fields in order of preference; the first one a character has decides its reading.
READING_FIELDS = ("kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013")

# Characters that GBK holds but Unihan gives no Mandarin reading: metric-unit
# characters read as two syllables, a few rare characters given the reading their
# other readings point to, and the ideographic zero.
EXTRA_READINGS = {
    0x3007: "líng",    # 〇 ideographic zero
    0x5159: "shíkè",   # 兙 decagram
    0x5161: "bǎikè",   # 兡 hectogram
    0x55E7: "jiālún",  # 嗧 gallon
    0x685B: "kǎ",      # 桛 skein (Japanese kasei)
    0x70EA: "guān",    # 烪 (Cantonese gwaan1)
    0x74E7: "shíwǎ",   # 瓧 decagram
    0x74F0: "fēnwǎ",   # 瓰 decigram
    0x74F1: "háowǎ",   # 瓱 milligram
    0x74FC: "lǐwǎ",    # 瓼 (Cantonese lei5)
    0x7505: "líwǎ",    # 甅 centigram
}

DEFAULT_READINGS_OUTPUT = os.path.join(os.path.dirname(DEFAULT_OUTPUT), "PinyinReadings.inc")

# Code points missing from a run cost one byte each; a longer gap starts a new run
# (a new run costs a table entry of about a dozen bytes).
MAX_GAP = 12

# Letters per line of a string literal in the output.
LINE_WIDTH = 96


def first_reading(field, value):
    """The first reading listed in a Unihan reading field's value."""
    entry = value.split()[0]
    if field != "kMandarin":
        # "10028.100:zhōng,zhòng" / "0001.010*:ā": a location, then comma-separated readings.
        entry = entry.rpartition(":")[2].split(",")[0]
    return entry


def initial(reading):
    """Lower-case first letter of a pinyin reading, tone marks removed ("ǎi" -> "a", "ḿ" -> "m")."""
    for ch in unicodedata.normalize("NFD", reading):
        if "a" <= ch.lower() <= "z":
            return ch.lower()
    return None


def spelling(reading):
    """A pinyin reading as typed: ASCII letters, tone marks dropped, "ü" as "v" ("lǚ" -> "lv")."""
    out = []
    for ch in unicodedata.normalize("NFD", reading.lower()):
        if ch == "\u0308" and out and out[-1] == "u":
            out[-1] = "v"
        elif "a" <= ch <= "z":
            out.append(ch)
    return "".join(out)


def read_first_readings(path):
    """Maps code point -> its first reading for every Unihan character with one."""
    fields = {}
    with bz2.open(path, "rt", encoding="utf-8") as lines:
        for line in lines:
            if not line.startswith("U+"):
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field in READING_FIELDS and value.strip():
                fields.setdefault(int(code[2:], 16), {})[field] = value
    readings = {}
    for cp, values in fields.items():
        for field in READING_FIELDS:
            if field in values:
                reading = first_reading(field, values[field])
                if initial(reading):
                    readings[cp] = reading
                    break
    for cp, reading in EXTRA_READINGS.items():
        readings.setdefault(cp, reading)
    return readings


def read_initials(path):
    """Maps code point -> initial letter for every Unihan character with a reading."""
    return {cp: initial(reading) for cp, reading in read_first_readings(path).items()}


def gbk_code_points():
    """Every code point that a GBK double-byte code decodes to."""
    decoders = []
    for name in ("gbk", "cp936"):
        try:
            codecs.lookup(name)
            decoders.append(name)
        except LookupError:
            pass
    if not decoders:
        sys.exit("no GBK codec available")
    points = set()
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            for name in decoders:
                try:
                    text = bytes((lead, trail)).decode(name)
                except UnicodeDecodeError:
                    continue
                if len(text) == 1:
                    points.add(ord(text))
    return points


def make_runs(letters):
    """Groups {code point: letter} into [(first, "letters")] runs, filling short gaps with spaces."""
    runs = []
    for cp in sorted(letters):
        if runs and cp - (runs[-1][0] + len(runs[-1][1])) <= MAX_GAP:
            first, text = runs[-1]
            text.extend(" " * (cp - first - len(text)))
            text.append(letters[cp])
        else:
            runs.append((cp, [letters[cp]]))
    return [(first, "".join(text)) for first, text in runs]


def render(runs, count):
    out = [
        "// Generated by scripts/gen-pinyin-table.py from Unihan readings; do not edit.",
        f"// {count} GBK Chinese characters in {len(runs)} runs: {{first code point, letters}},",
        "// letter k being the pinyin initial of code point first + k (' ' when it has none).",
    ]
    for first, text in runs:
        pieces = [text[i:i + LINE_WIDTH] for i in range(0, len(text), LINE_WIDTH)]
        if len(pieces) == 1:
            out.append(f'{{0x{first:04X}, "{pieces[0]}"}},')
        else:
            out.append(f"{{0x{first:04X},")
            out.extend(f' "{piece}"' for piece in pieces[:-1])
            out.append(f' "{pieces[-1]}"}},')
    return "\n".join(out) + "\n"


def render_readings(spellings):
    """The readings file: the syllables, runs of code points and each code point's syllable (0: none)."""
    syllables = sorted(set(spellings.values()))
    number = {syllable: i + 1 for i, syllable in enumerate(syllables)}
    runs = []
    for cp in sorted(spellings):
        if runs and cp - (runs[-1][0] + len(runs[-1][1])) <= MAX_GAP:
            first, numbers = runs[-1]
            numbers.extend([0] * (cp - first - len(numbers)))
            numbers.append(number[spellings[cp]])
        else:
            runs.append((cp, [number[spellings[cp]]]))
    out = [
        "// Generated by scripts/gen-pinyin-table.py from Unihan readings; do not edit.",
        f"// {len(spellings)} GBK Chinese characters, {len(syllables)} syllables, {len(runs)} runs.",
        "// kSyllables[n] is syllable n (0: none); a run {first, count, offset} gives code point",
        "// first + k the syllable kSyllableOf[offset + k].",
        "constexpr std::string_view kSyllables[] = {",
        '    "",',
    ]
    line = "   "
    for syllable in syllables:
        piece = f' "{syllable}",'
        if len(line) + len(piece) > LINE_WIDTH:
            out.append(line)
            line = "   "
        line += piece
    out.append(line)
    out.append("};")
    out.append("constexpr ReadingRun kReadingRuns[] = {")
    offset = 0
    for first, numbers in runs:
        out.append(f"    {{0x{first:04X}, {len(numbers)}, {offset}}},")
        offset += len(numbers)
    out.append("};")
    out.append("constexpr std::uint16_t kSyllableOf[] = {")
    values = [n for _, numbers in runs for n in numbers]
    for i in range(0, len(values), 24):
        out.append("    " + ", ".join(str(v) for v in values[i:i + 24]) + ",")
    out.append("};")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", default=DEFAULT_UNIHAN)
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    parser.add_argument("--readings-output", default=DEFAULT_READINGS_OUTPUT)
    args = parser.parse_args()

    readings = read_first_readings(args.unihan)
    gbk = gbk_code_points()
    spellings = {cp: spelling(readings[cp]) for cp in gbk if cp in readings}
    text = render_readings(spellings)
    with open(args.readings_output, "w", encoding="ascii", newline="\n") as out:
        out.write(text)
    print(f"{os.path.normpath(args.readings_output)}: {len(spellings)} characters, "
          f"{len(text.encode('ascii'))} bytes")

    initials = read_initials(args.unihan)
    letters = {cp: initials[cp] for cp in gbk_code_points() if cp in initials}
    runs = make_runs(letters)
    text = render(runs, len(letters))
    with open(args.output, "w", encoding="ascii", newline="\n") as out:
        out.write(text)
    print(f"{os.path.normpath(args.output)}: {len(letters)} characters, {len(runs)} runs, "
          f"{len(text.encode('ascii'))} bytes")


if __name__ == "__main__":
    main()
