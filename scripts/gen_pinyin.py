#!/usr/bin/env python3
"""Writes src/util/PinyinCodeTables.cpp: the pinyin syllable table and one syllable
index for every GBK double-byte code (lead 0x81..0xFE x trail 0x40..0xFE).

Readings: the kMandarin field of Unihan (Debian package unicode-data), first reading,
tones stripped, u-umlaut written v. GBK codes are decoded with the system's iconv, the
same converter the program uses at run time.

    /usr/bin/python3 scripts/gen_pinyin.py > src/util/PinyinCodeTables.cpp
"""
import bz2
import glob
import io
import subprocess
import sys
import unicodedata
import zipfile

ALPHABETICAL = """
a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu
ca cai can cang cao ce ceng cha chai chan chang chao che chen cheng chi chong chou
chu chuai chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo da dai dan
dang dao de deng di dian diao die ding diu dong dou du duan dui dun duo e en er fa
fan fang fei fen feng fo fou fu ga gai gan gang gao ge gei gen geng gong gou gu gua
guai guan guang gui gun guo ha hai han hang hao he hei hen heng hong hou hu hua huai
huan huang hui hun huo ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun
ka kai kan kang kao ke ken keng kong kou ku kua kuai kuan kuang kui kun kuo la lai
lan lang lao le lei leng li lia lian liang liao lie lin ling liu long lou lu luan
lue lun luo ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou
mu na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu nong nu
nuan nue nuo o ou pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pu
qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun ran rang rao re ren
reng ri rong rou ru ruan rui run ruo sa sai san sang sao se sen seng sha shai shan
shang shao she shen sheng shi shou shu shua shuai shuan shuang shui shun shuo si
song sou su suan sui sun suo ta tai tan tang tao te teng ti tian tiao tie ting tong
tou tu tuan tui tun tuo wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao
xie xin xing xiong xiu xu xuan xue xun ya yan yang yao ye yi yin ying yo yong you yu
yuan yue yun za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhen
zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou zu zuan
zui zun zuo
""".split()
EXTRAS = "ei m n dia cen nou jv qv xv lv nv".split()
SYLLABLES = [""] + ALPHABETICAL + EXTRAS

# Codes whose reading is fixed regardless of Unihan.
FIXED = {0xB0A1: "a", 0xD6D0: "zhong", 0xB3B5: "che", 0xC3C0: "mei", 0x8140: "yu"}

# Spellings of Unihan that the table writes differently.
RESPELL = {"lve": "lue", "nve": "nue"}

READING_FIELDS = ("kMandarin", "kTGHZ2013", "kXHC1983", "kHanyuPinyin")

LEADS = range(0x81, 0xFF)
TRAILS = range(0x40, 0xFF)


def unihan_lines():
    for path in sorted(glob.glob("/usr/share/unicode/Unihan_Readings.txt*")):
        if path.endswith(".bz2"):
            return bz2.open(path, "rt", encoding="utf-8")
        if path.endswith(".txt"):
            return open(path, encoding="utf-8")
    for path in glob.glob("/usr/share/unicode/Unihan*.zip"):
        z = zipfile.ZipFile(path)
        return io.TextIOWrapper(z.open("Unihan_Readings.txt"), encoding="utf-8")
    sys.exit("Unihan_Readings.txt not found (Debian package unicode-data)")


def toneless(reading):
    out = ""
    for ch in unicodedata.normalize("NFD", reading.lower()):
        if ch == "\u0308":
            out = out[:-1] + "v" if out.endswith("u") else out + "v"
        elif not unicodedata.combining(ch):
            out += ch
    return RESPELL.get(out, out)


def load_readings():
    """code point -> {field: [toneless readings in order]}"""
    readings = {}
    for line in unihan_lines():
        if line.startswith("#") or not line.strip():
            continue
        cp, field, value = line.rstrip("\n").split("\t", 2)
        if field not in READING_FIELDS:
            continue
        words = []
        for item in value.split():
            item = item.split(":", 1)[-1]          # dictionary references carry "page:"
            words += [toneless(w) for w in item.split(",") if w]
        readings.setdefault(int(cp[2:], 16), {})[field] = words
    return readings


def gbk_chars():
    """(lead, trail) -> the one character glibc's iconv decodes it to."""
    pairs = [(lead, trail) for lead in LEADS for trail in TRAILS]
    data = b"".join(bytes(p) + b"\n" for p in pairs)
    text = subprocess.run(["iconv", "-c", "-f", "GBK", "-t", "UTF-8"], input=data,
                          capture_output=True, check=True).stdout.decode("utf-8")
    lines = text.split("\n")[:-1]
    if len(lines) != len(pairs):
        sys.exit("iconv output is out of step with its input")
    return {p: s for p, s in zip(pairs, lines) if len(s) == 1 and ord(s) >= 0x80}


def syllable_of(ch, readings, index):
    """The table syllable for a character, or None when it has no Mandarin reading."""
    entry = readings.get(ord(ch))
    if entry is None or "kMandarin" not in entry:
        base = unicodedata.normalize("NFC", ch)      # compatibility ideographs
        entry = readings.get(ord(base)) if len(base) == 1 else None
    if entry is None or "kMandarin" not in entry:
        return None
    first = entry["kMandarin"][0]
    if first in index:
        return first
    # A reading the table lacks: another reading with the same initial, else the
    # longest table syllable it starts with, else any syllable of its initial.
    for field in READING_FIELDS:
        for other in entry.get(field, []):
            if other in index and other[0] == first[0]:
                return other
    for n in range(len(first) - 1, 0, -1):
        if first[:n] in index:
            return first[:n]
    return next(s for s in SYLLABLES[1:] if s[0] == first[0])


def main():
    if len(SYLLABLES) != 406 or len(set(SYLLABLES)) != 406:
        sys.exit("the syllable table must hold 406 distinct entries")
    if ALPHABETICAL != sorted(ALPHABETICAL):
        sys.exit("the syllable table's first part must be in alphabetical order")
    index = {s: i for i, s in enumerate(SYLLABLES) if s}
    readings = load_readings()
    chars = gbk_chars()
    table = [0] * (len(LEADS) * len(TRAILS))
    for (lead, trail), ch in chars.items():
        s = syllable_of(ch, readings, index)
        if s:
            table[(lead - 0x81) * len(TRAILS) + (trail - 0x40)] = index[s]
    for code, s in FIXED.items():
        table[((code >> 8) - 0x81) * len(TRAILS) + ((code & 0xFF) - 0x40)] = index[s]

    out = sys.stdout
    out.write("// Generated by scripts/gen_pinyin.py from Unihan kMandarin; do not edit.\n")
    out.write('#include "PinyinCodeTables.h"\n\nnamespace kv::pinyin_detail {\n\n')
    out.write(f"// {len(SYLLABLES)} syllables; 0 is \"no reading\".\n")
    out.write(f"const char kSyllables[{len(SYLLABLES)}][7] = {{\n")
    line = "   "
    for s in SYLLABLES:
        item = f' "{s}",'
        if len(line) + len(item) > 90:
            out.write(line + "\n")
            line = "   "
        line += item
    out.write(line + "\n};\n\n")
    carried = sum(1 for v in table if v)
    out.write(f"// Syllable index by GBK code: row lead - 0x81, column trail - 0x40; "
              f"{carried} codes carry a reading.\n")
    out.write(f"const std::uint16_t kCharSyllables[{len(table)}] = {{\n")
    for r, lead in enumerate(LEADS):
        row = table[r * len(TRAILS):(r + 1) * len(TRAILS)]
        out.write(f"// {lead:02X}\n")
        for i in range(0, len(row), 24):
            out.write(",".join(str(v) for v in row[i:i + 24]) + ",\n")
    out.write("};\n\n} // namespace kv::pinyin_detail\n")


if __name__ == "__main__":
    main()
