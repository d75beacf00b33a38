// Pinyin initials of Chinese text, so that completions can be matched by typed letters.
#pragma once

#include <string>
#include <string_view>

namespace qmr {

/// The lower-case first letter ('a'..'z') of the pinyin reading of `codePoint`
/// (tone marks dropped: "ài" -> 'a', "nǚ" -> 'n'), or 0 when `codePoint` is not a
/// Chinese character with a known reading. Every Chinese character of GBK has one.
char PinyinInitial(char32_t codePoint);

/// The pinyin reading of `codePoint` as it is typed: lower-case ASCII, tone marks
/// dropped, "ü" written "v" ("如" -> "ru", "女" -> "nv"); "" when `codePoint` is not a
/// Chinese character with a known reading. The reading is the one whose first letter
/// `PinyinInitial` gives.
std::string_view PinyinReading(char32_t codePoint);

/// `utf8` with each Chinese character replaced by its whole reading (`PinyinReading`),
/// otherwise as `PinyinInitials` ("如果" -> "ruguo", "创建2" -> "chuangjian2").
std::string PinyinSpelling(std::string_view utf8);

/// `utf8` with each Chinese character replaced by its pinyin initial: ASCII is kept
/// and lower-cased; other characters, and bytes that are not well-formed UTF-8, are
/// dropped ("创建" -> "cj", "x1" -> "x1", "ABC创" -> "abcc", "打印（）" -> "dy").
std::string PinyinInitials(std::string_view utf8);

}  // namespace qmr
