// The table of LuaJIT's message kinds and the rendering of error messages and tracebacks.
#include "dialect/ErrorMessages.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "dialect/Dialect.h"

namespace kel {
namespace {

// Rows that end in " near '{near}'" say more than the generic "near" suffix can; rows of
// one shape are ordered so that the strictest comes first.
constexpr ErrorKind kKinds[] = {
    // Memory, stack and tables.
    {"not enough memory", "内存不足"},
    {"error in error handling", "处理错误时又发生了错误"},
    {"C++ exception", "发生了 C++ 异常"},
    {"string length overflow", "文本太长"},
    {"userdata length overflow", "用户数据太大"},
    {"stack overflow", "栈溢出（函数递归调用太深？）"},
    {"stack overflow ({name})", "栈溢出（%1）"},
    {"C stack overflow", "C 栈溢出（函数嵌套调用太深？）"},
    {"table overflow", "表太大"},
    {"table index is NaN", "表的下标不能是 NaN（非数）"},
    {"table index is nil", "表的下标不能是空值"},
    {"invalid key to 'next'", "传给 'next' 的键无效（遍历时给表加了新键？）"},

    // Operations on values of the wrong type.
    {"attempt to call global '{name}' (a nil value)", "全局变量 '%1' 是空值，不能当作函数调用（名字写错了，还是没有定义？）"},
    {"attempt to call {kind} '{name}' (a {type} value)", "%1 '%2' 是%3，不能当作函数调用"},
    {"attempt to index {kind} '{name}' (a {type} value)", "%1 '%2' 是%3，不能取它的成员"},
    {"attempt to perform arithmetic on {kind} '{name}' (a {type} value)", "%1 '%2' 是%3，不能做算术运算"},
    {"attempt to concatenate {kind} '{name}' (a {type} value)", "%1 '%2' 是%3，不能连接成文本"},
    {"attempt to get length of {kind} '{name}' (a {type} value)", "%1 '%2' 是%3，不能取长度"},
    {"attempt to call a {type} value", "要调用的值是%1，不是函数"},
    {"attempt to index a {type} value", "要取成员的值是%1，不是表"},
    {"attempt to perform arithmetic on a {type} value", "不能对%1做算术运算"},
    {"attempt to concatenate a {type} value", "不能把%1连接成文本"},
    {"attempt to get length of a {type} value", "不能取%1的长度"},
    {"attempt to compare two {type} values", "不能比较两个%1的大小"},
    {"attempt to compare {type} with {type}", "不能比较%1和%2的大小"},
    {"loop in gettable", "取成员时元表的 __index 绕成了圈"},
    {"loop in settable", "给成员赋值时元表的 __newindex 绕成了圈"},

    // Arguments of library functions.
    {"calling '{name}' on bad self ({text})", "调用方法 '%1' 的对象不对（%2）"},
    {"bad argument #{n} to '{name}' ({text})", "调用 '%2' 时第 %1 个参数不对（%3）"},
    {"{tname} expected, got no value", "应为%1，却没有给出"},
    {"{tname} expected, got {type}", "应为%1，却得到%2"},
    {"invalid value", "值无效"},
    {"value expected", "缺少值"},
    {"coroutine expected", "应为协程"},
    {"nil or table expected", "应为空值或表"},
    {"Lua function expected", "应为 Lua 函数"},
    {"function or level expected", "应为函数或调用层级"},
    {"string/function/table expected", "应为文本、函数或表"},
    {"boolean or proxy expected", "应为逻辑值或代理对象"},
    {"'for' initial value must be a number", "'for' 的初始值必须是数值"},
    {"'for' limit must be a number", "'for' 的终止值必须是数值"},
    {"'for' step must be a number", "'for' 的步长必须是数值"},

    // The C interface.
    {"no calling environment", "没有调用环境"},
    {"attempt to yield across C-call boundary", "协程不能在 C 函数的调用中挂起"},
    {"bad light userdata pointer", "轻量用户数据的指针无效"},
    {"bad action while in __gc metamethod", "在 __gc 元方法中不能这样做"},
    {"bad FPU precision (use D3DCREATE_FPU_PRESERVE with DirectX)", "浮点运算的精度设置不对"},

    // The standard library.
    {"assertion failed!", "断言失败！"},
    {"cannot change a protected metatable", "不能修改受保护的元表"},
    {"too many results to unpack", "要展开的结果太多"},
    {"reader function must return a string", "读取函数必须返回文本"},
    {"'tostring' must return a string to 'print'", "'tostring' 必须返回文本给 'print'"},
    {"number out of range", "数值超出范围"},
    {"index out of range", "下标超出范围"},
    {"base out of range", "进制超出范围"},
    {"level out of range", "调用层级超出范围"},
    {"invalid level", "调用层级无效"},
    {"invalid option", "选项无效"},
    {"invalid option '{name}' to 'format'", "'format' 不认识格式 '%1'"},
    {"invalid option '{name}'", "选项 '%1' 无效"},
    {"invalid format (repeated flags)", "格式无效（标志重复）"},
    {"invalid format (width or precision too long)", "格式无效（宽度或精度太长）"},
    {"invalid format", "格式无效"},
    {"'setfenv' cannot change environment of given object", "'setfenv' 不能修改这个对象的环境"},
    {"cannot resume running coroutine", "不能恢复正在运行的协程"},
    {"cannot resume dead coroutine", "不能恢复已经结束的协程"},
    {"cannot resume non-suspended coroutine", "不能恢复没有挂起的协程"},
    {"PRNG seeding failed", "随机数生成器无法初始化"},
    {"wrong number of arguments to 'insert'", "调用 'insert' 的参数个数不对"},
    {"invalid value ({type}) at index {n} in table for 'concat'", "'concat' 的表中下标 %2 的值是%1，不能连接"},
    {"invalid order function for sorting", "排序用的比较函数无效"},
    {"attempt to use a closed file", "文件已经关闭，不能再使用"},
    {"standard file is closed", "标准文件已经关闭"},
    {"unable to generate a unique filename", "无法生成唯一的文件名"},
    {"field '{name}' missing in date table", "日期表中缺少字段 '%1'"},
    {"unable to dump given function", "无法导出这个函数"},
    {"string slice too long", "截取的文本太长"},
    {"missing '[' after '%f' in pattern", "匹配模式中 '%f' 的后面缺少 '['"},
    {"invalid pattern capture", "匹配模式中的捕获无效"},
    {"malformed pattern (ends with '%')", "匹配模式写得不对（以 '%' 结尾）"},
    {"malformed pattern (missing ']')", "匹配模式写得不对（缺少 ']'）"},
    {"unbalanced pattern", "匹配模式中的括号不成对"},
    {"pattern too complex", "匹配模式太复杂"},
    {"invalid capture index", "捕获的序号无效"},
    {"too many captures", "捕获太多"},
    {"unfinished capture", "捕获没有结束"},
    {"invalid replacement value (a {type})", "替换值无效（是%1）"},
    {"name conflict for module '{name}'", "模块名 '%1' 冲突"},
    {"runtime code generation failed, restricted kernel?", "无法生成运行代码（系统不允许？）"},
    {"JIT compiler disabled, CPU does not support SSE2", "即时编译已关闭：处理器不支持 SSE2"},
    {"JIT compiler disabled", "即时编译已关闭"},
    {"no JIT compiler for this architecture (yet)", "这种处理器还没有即时编译"},
    {"JIT compiler permanently disabled by build option", "即时编译在构建时已关闭"},
    {"unknown or malformed optimization flag '{name}'", "优化选项 '%1' 不认识或写得不对"},

    // Modules and files.
    {"module '{name}' not found:{lines}", "找不到模块 '%1'：%2"},
    {"no field package.preload['{name}']", "package.preload 中没有 '%1'"},
    {"no file '{name}'", "没有文件 '%1'"},
    {"no module '{name}' in file '{name}'", "文件 '%2' 中没有模块 '%1'"},
    {"loop or previous error loading module '{name}'", "模块 '%1' 被循环加载，或者它上次加载时出了错"},
    {"error loading module '{name}' from file '{name}':\n\t{text}", "加载模块 '%1'（文件 '%2'）时出错：\n  %3"},
    {"error loading module '{name}' from '{name}':\n\t{text}", "加载模块 '%1'（%2）时出错：\n  %3"},
    {"'package.{name}' must be a string", "'package.%1' 必须是文本"},
    {"'package.{name}' must be a table", "'package.%1' 必须是表"},
    {"'module' not called from a Lua function", "'module' 必须在 Lua 函数中调用"},
    {"cannot open {name}: {text}", "无法打开 %1：%2"},
    {"cannot open {name}", "无法打开 %1"},
    {"cannot read {name}", "无法读取 %1"},
    {"(error object is a {type} value)", "（错误对象是%1，不是文本）"},

    // The parser.
    {"attempt to load chunk with wrong mode", "不能加载这种代码块"},
    {"chunk has too many lines", "脚本的行数太多"},
    {"chunk has too many syntax levels", "脚本的嵌套层次太多"},
    {"malformed number", "数字写得不对"},
    {"unfinished long string", "长文本没有结束，缺少 ']]'"},
    {"unfinished long comment", "长注释没有结束，缺少 ']]'"},
    {"unfinished string", "文本没有结束，缺少后引号"},
    {"invalid escape sequence", "文本中的转义序列无效"},
    {"invalid long string delimiter", "长文本的分隔符无效"},
    {"'<eof>' expected near '{near}'", "%1 是多余的（这里应该已经是文件末尾）"},
    {"'{token}' expected (to close '{token}' at line {n})", "第 %3 行的 %2 缺少对应的 %1"},
    {"'<name>' expected", "缺少名字"},
    {"'{token}' expected", "缺少 %1"},
    {"control structure too long", "控制结构太长"},
    {"function or expression too complex", "函数或表达式太复杂"},
    {"chunk has more than {n} local variables", "脚本的局部变量超过了 %1 个"},
    {"main function has more than {n} {what}", "脚本主体的%2超过了 %1 个"},
    {"function at line {n} has more than {n} {what}", "第 %1 行的函数的%3超过了 %2 个"},
    {"function too long for return fixup", "函数太长"},
    {"<name> or '...' expected", "这里应该是参数名或 '...'"},
    {"ambiguous syntax (function call x new statement)", "语法有歧义：是调用函数还是新的语句？（把 '(' 写在上一行的末尾）"},
    {"function arguments expected", "缺少函数的参数"},
    {"unexpected symbol near '<eof>'", "语句没有写完就到了文件末尾"},
    {"unexpected symbol near '{near}'", "这里不该出现 %1"},
    {"unexpected symbol", "不该出现的符号"},
    {"cannot use '...' outside a vararg function", "'...' 只能用在参数表有 '...' 的函数中"},
    {"syntax error", "语法错误"},
    {"'=' or 'in' expected", "缺少 '=' 或 'in'"},
    {"no loop to break", "'break' 不在循环中"},
    {"no loop to continue", "'continue' 不在循环中"},
    {"undefined label '{name}'", "标签 '%1' 没有定义"},
    {"duplicate label '{name}'", "标签 '%1' 重复定义"},
    {"<goto {name}> jumps into the scope of local '{name}'", "<goto %1> 跳进了局部变量 '%2' 的作用域"},
    {"<continue> jumps into the scope of local '{name}'", "<continue> 跳进了局部变量 '%1' 的作用域"},
    {"attempt to assign to const variable '{name}'", "不能给常量 '%1' 赋值"},
    {"attempt to re-declare const variable '{name}'", "不能重新声明常量 '%1'"},
    {"cannot load incompatible bytecode", "不能加载不兼容的字节码"},
    {"cannot load malformed bytecode", "不能加载损坏的字节码"},

    // The FFI.
    {"invalid C type", "C 类型无效"},
    {"size of C type is unknown or too large", "C 类型的大小未知或太大"},
    {"bad storage class", "存储类别无效"},
    {"declaration specifier expected", "缺少声明说明符"},
    {"undeclared or implicit tag '{name}'", "标签 '%1' 没有声明或是隐式的"},
    {"attempt to redefine '{name}'", "不能重复定义 '%1'"},
    {"wrong number of type parameters", "类型参数的个数不对"},
    {"too many initializers for '{name}'", "'%1' 的初始值太多"},
    {"cannot convert '{name}' to '{name}'", "不能把 '%1' 转换为 '%2'"},
    {"attempt to get length of '{name}'", "不能取 '%1' 的长度"},
    {"attempt to concatenate '{name}' and '{name}'", "不能连接 '%1' 和 '%2'"},
    {"attempt to perform arithmetic on '{name}' and '{name}'", "不能对 '%1' 和 '%2' 做算术运算"},
    {"attempt to compare '{name}' with '{name}'", "不能比较 '%1' 和 '%2'"},
    {"'{name}' is not callable", "'%1' 不能调用"},
    {"wrong number of arguments for function call", "调用函数的参数个数不对"},
    {"'{name}' has no member named '{name}'", "'%1' 没有名为 '%2' 的成员"},
    {"'{name}' cannot be indexed with '{name}'", "'%1' 不能用 '%2' 取成员"},
    {"'{name}' cannot be indexed", "'%1' 不能取成员"},
    {"'{name}' has no '{name}' metamethod", "'%1' 没有 '%2' 元方法"},
    {"attempt to write to constant location", "不能写入常量位置"},
    {"missing declaration for symbol '{name}'", "缺少符号 '%1' 的声明"},
    {"bad callback", "回调无效"},
    {"too many callbacks", "回调太多"},
    {"no support for callbacks on this OS", "这个系统不支持回调"},
    {"NYI: packed bit fields", "尚未实现：紧凑位域"},
    {"NYI: cannot call this C function (yet)", "尚未实现：不能调用这个 C 函数"},

    // String buffers.
    {"cannot put buffer into itself", "不能把缓冲区放进它自己"},
    {"bad options table", "选项表无效"},
    {"cannot serialize '{name}'", "不能序列化 '%1'"},
    {"cannot deserialize tag 0x{name}", "不能反序列化标记 0x%1"},
    {"cannot deserialize dictionary index {n}", "不能反序列化字典下标 %1"},
    {"too deep to serialize", "嵌套太深，不能序列化"},
    {"duplicate table key", "表的键重复"},
    {"unexpected end of buffer", "缓冲区意外结束"},
    {"left-over data in buffer", "缓冲区中有多余的数据"},
};

/// An English word of a message and how it reads in Chinese.
struct Word {
    std::string_view english;
    std::string_view chinese;
};

// A {type} slot accepts only these words, and in Chinese they are shown translated; "light
// userdata" is the only two-word entry.
constexpr Word kTypeWords[] = {
    {"nil", "空值"},       {"boolean", "逻辑值"},     {"number", "数值"},   {"string", "文本"},
    {"table", "表"},       {"function", "函数"},      {"userdata", "用户数据"}, {"thread", "协程"},
    {"cdata", "C 数据"},   {"proto", "函数原型"},     {"upval", "上值"},    {"trace", "跟踪"},
    {"light userdata", "轻量用户数据"},
};

// The only values a {kind} slot accepts.
constexpr Word kVariableKinds[] = {
    {"local", "局部变量"}, {"global", "全局变量"}, {"field", "字段"},
    {"method", "方法"},    {"upvalue", "外层局部变量"}, {"constant", "常量"},
};

// The only values a {what} slot accepts, as used in the parser's "has more than N ..." messages.
constexpr Word kLimits[] = {
    {"local variables", "局部变量"}, {"upvalues", "外层局部变量"}, {"constants", "常量"},
    {"bytecode instructions", "字节码指令"}, {"variable names", "变量名"},
};

/// The parser's names for classes of tokens.
constexpr Word kTokenClasses[] = {
    {"<eof>", "文件末尾"}, {"<name>", "名字"}, {"<string>", "文本"}, {"<number>", "数值"},
};

/// A frame of a traceback after its "file:line: "; an empty Chinese text leaves the frame out.
constexpr ErrorKind kFrames[] = {
    {"in main chunk", "在脚本主体中"},
    {"in function '{name}'", "在函数 '%1' 中"},
    {"in function <{name}>", "在 %1 定义的函数中"},
    {"at {name}", ""},  // a C function without a name, shown by its address
    {"?", ""},
};

// errorMessageText splits a message only where this text stands on a line of its own.
constexpr std::string_view kTracebackHeader = "stack traceback:";
constexpr std::string_view kTracebackHeaderChinese = "调用经过：";
// The parser's suffix that names a token; renderBody tries each occurrence of it as the start of
// the suffix.
constexpr std::string_view kNear = " near '";

/// LuaJIT's messages are short; a longer one is a script's own and is left as it is
/// (which also bounds the matching work).
constexpr std::size_t kLongestMessage = 8192;
/// The longest "chunk:line: " location: LuaJIT shortens chunk names to 60 bytes.
constexpr std::size_t kLongestLocation = 256;
/// Nested messages deeper than this are left as they are.
constexpr int kDeepestNesting = 8;

// Each "{...}" name of a template maps to one slot through slotNamed. An unknown name maps to
// None, which accepts no value, so that row can never match.
enum class Slot { None, Type, TypeName, Kind, What, Number, Name, Token, Near, Text, Lines };

/// A pattern's piece: literal text or a slot.
struct Piece {
    // A literal piece has slot None and non-empty text; a slot piece has an empty literal.
    std::string_view literal;
    Slot slot = Slot::None;
};

using Pattern = std::vector<Piece>;
using Captures = std::vector<std::pair<Slot, std::string_view>>;

Slot slotNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, Slot> kSlots[] = {
        {"type", Slot::Type}, {"tname", Slot::TypeName}, {"kind", Slot::Kind},   {"what", Slot::What},
        {"n", Slot::Number},  {"name", Slot::Name},      {"token", Slot::Token}, {"near", Slot::Near},
        {"text", Slot::Text}, {"lines", Slot::Lines},
    };
    for (const auto& [slotName, slot] : kSlots)
        if (slotName == name) return slot;
    return Slot::None;
}

// Splits a template at its braces. For example, "bad argument #{n} to '{name}' ({text})" becomes
// "bad argument #", Number, " to '", Name, "' (", Text, ")". A "{" with no "}" after it stays part
// of the literal.
Pattern compile(std::string_view english) {
    Pattern pattern;
    std::size_t from = 0;
    while (from < english.size()) {
        const std::size_t open = english.find('{', from);
        const std::size_t close = open == std::string_view::npos ? open : english.find('}', open);
        if (close == std::string_view::npos) {
            pattern.push_back({english.substr(from)});
            break;
        }
        if (open > from) pattern.push_back({english.substr(from, open - from)});
        pattern.push_back({{}, slotNamed(english.substr(open + 1, close - open - 1))});
        from = close + 1;
    }
    return pattern;
}

const std::vector<Pattern>& compiledKinds() {
    // Compiled once, on first use, with pattern k belonging to kKinds[k]; C++ makes this first-use
    // initialisation thread-safe.
    static const std::vector<Pattern> patterns = [] {
        std::vector<Pattern> all;
        for (const ErrorKind& kind : kKinds) all.push_back(compile(kind.english));
        return all;
    }();
    return patterns;
}

const std::vector<Pattern>& compiledFrames() {
    static const std::vector<Pattern> patterns = [] {
        std::vector<Pattern> all;
        for (const ErrorKind& frame : kFrames) all.push_back(compile(frame.english));
        return all;
    }();
    return patterns;
}

// Exact, case-sensitive match; returns null when the word is not in the list.
const Word* findWord(std::span<const Word> words, std::string_view english) {
    for (const Word& w : words)
        if (w.english == english) return &w;
    return nullptr;
}

bool isNumber(std::string_view s) {
    // Allows one leading minus, then requires at least one digit, so "" and "-" are rejected.
    if (s.starts_with('-')) s.remove_prefix(1);
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

/// True when `value` can fill `slot`.
bool accepts(Slot slot, std::string_view value) {
    // These limits stop a slot from taking text that belongs to the rest of the pattern. Name
    // takes any single line, even an empty one; Near and Text take anything; Lines takes only
    // empty text or text that begins with "\n\t".
    const bool oneLine = value.find('\n') == std::string_view::npos;
    switch (slot) {
        case Slot::Type: return findWord(kTypeWords, value) != nullptr;
        case Slot::TypeName: return !value.empty() && oneLine && value.find(':') == std::string_view::npos;
        case Slot::Kind: return findWord(kVariableKinds, value) != nullptr;
        case Slot::What: return findWord(kLimits, value) != nullptr;
        case Slot::Number: return isNumber(value);
        case Slot::Name: return oneLine;
        case Slot::Token:
            return !value.empty() && value.size() <= 64 && value.find_first_of("' \n") == std::string_view::npos;
        case Slot::Near: return true;
        case Slot::Text: return true;
        case Slot::Lines: return value.empty() || value.starts_with("\n\t");
        case Slot::None: return false;
    }
    return false;
}

/// Matches text against pattern pieces [i, end), appending the slots' values to `captures`.
bool matchFrom(const Pattern& pattern, std::size_t i, std::string_view text, Captures& captures) {
    // A pattern that has been fully used matches only when the whole text has been used too.
    if (i == pattern.size()) return text.empty();
    const Piece& piece = pattern[i];
    if (piece.slot == Slot::None) {
        if (!text.starts_with(piece.literal)) return false;
        return matchFrom(pattern, i + 1, text.substr(piece.literal.size()), captures);
    }
    // Each capture is pushed before the recursive call and popped if the call fails, so on success
    // the captures hold exactly the successful path's slot values, in order.
    auto tryValue = [&](std::size_t length) {
        const std::string_view value = text.substr(0, length);
        if (!accepts(piece.slot, value)) return false;
        captures.emplace_back(piece.slot, value);
        if (matchFrom(pattern, i + 1, text.substr(length), captures)) return true;
        captures.pop_back();
        return false;
    };
    if (i + 1 == pattern.size()) return tryValue(text.size());
    // A slot is always followed by literal text; before the last piece it takes all but that.
    const std::string_view next = pattern[i + 1].literal;
    if (i + 2 == pattern.size())
        return text.size() >= next.size() && text.ends_with(next) && tryValue(text.size() - next.size());
    // Tries each occurrence of the next literal from the left, and backtracks when the rest fails.
    // In "attempt to compare number with nil", the first Type takes "number" and the last one
    // takes "nil".
    for (std::size_t at = text.find(next); at != std::string_view::npos; at = text.find(next, at + 1))
        if (tryValue(at)) return true;
    return false;
}

int findIn(const std::vector<Pattern>& patterns, std::string_view text, Captures& captures) {
    // The first row in table order wins, so a narrower row placed earlier, such as "attempt to
    // call global '{name}' (a nil value)", takes a message before the general {kind} row. Captures
    // are reset before each row is tried.
    for (std::size_t k = 0; k < patterns.size(); ++k) {
        captures.clear();
        if (matchFrom(patterns[k], 0, text, captures)) return static_cast<int>(k);
    }
    return -1;
}

/// The dialect word of a Lua keyword, or "" when it has none.
std::string_view dialectWordOf(std::string_view lua) {
    std::size_t count = 0;
    const DialectWord* words = dialectWords(&count);
    for (std::size_t i = 0; i < count; ++i)
        if (words[i].lua == lua) return words[i].dialect;
    return {};
}

/// A token as the user knows it: a keyword as its dialect word, others as they are.
std::string_view tokenText(std::string_view token) {
    // A Lua keyword that has a dialect word is shown as that word; any other token stays as
    // written.
    const std::string_view word = dialectWordOf(token);
    return word.empty() ? token : word;
}

/// A token in a Chinese sentence: a class of tokens named, any other quoted.
std::string chineseToken(std::string_view token) {
    // The token classes "<eof>", "<name>", "<string>" and "<number>" are named in words; any other
    // token is quoted, for example '+' or a keyword's dialect word.
    if (const Word* w = findWord(kTokenClasses, token)) return std::string(w->chinese);
    return "'" + std::string(tokenText(token)) + "'";
}

// Declared ahead because renderHead, renderBody, renderLines and slotText call one another.
std::string renderHead(std::string_view head, ErrorLanguage language, int depth);
std::optional<std::string> renderBody(std::string_view body, ErrorLanguage language, int depth);

/// The "\n\t" lines of a searcher's report, each rendered.
std::string renderLines(std::string_view lines, ErrorLanguage language, int depth) {
    const std::string_view separator = "\n\t";
    // Chinese output indents with two spaces instead of a tab. Each line is rendered as a message
    // one level deeper, and a line of no known kind is kept as it is.
    const std::string_view shown = language == ErrorLanguage::Chinese ? "\n  " : separator;
    std::string out;
    while (lines.starts_with(separator)) {
        lines.remove_prefix(separator.size());
        const std::size_t end = lines.find(separator);
        const std::string_view line = lines.substr(0, end);
        out += shown;
        const auto rendered = renderBody(line, language, depth + 1);
        out += rendered ? *rendered : std::string(line);
        // After the last line, lines becomes empty and the loop ends.
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end);
    }
    return out;
}

std::string slotText(Slot slot, std::string_view value, ErrorLanguage language, int depth) {
    const bool chinese = language == ErrorLanguage::Chinese;
    switch (slot) {
        case Slot::Type:
        case Slot::TypeName:
            if (const Word* w = findWord(kTypeWords, value); w && chinese) return std::string(w->chinese);
            break;
        case Slot::Kind:
            // findWord cannot return null here, because accepts lets Kind and What slots hold only
            // words from these tables.
            if (chinese) return std::string(findWord(kVariableKinds, value)->chinese);
            break;
        case Slot::What:
            if (chinese) return std::string(findWord(kLimits, value)->chinese);
            break;
        case Slot::Token:
        case Slot::Near: return chinese ? chineseToken(value) : std::string(tokenText(value));
        // Text is a nested message, rendered one level deeper. renderLines adds its own level for
        // each line it renders.
        case Slot::Text: return renderHead(value, language, depth + 1);
        case Slot::Lines: return renderLines(value, language, depth);
        case Slot::Number:
        case Slot::Name:
        case Slot::None: break;
    }
    return std::string(value);
}

/// A Chinese template with its %1, %2, ... filled in; its quoted keywords are dialect words.
std::string fillChinese(std::string_view chinese, const Captures& captures, int depth) {
    // Only the template goes through dialectMessage, so its quoted keywords become dialect words
    // while filled-in names from the script stay as they were.
    const std::string text = dialectMessage(chinese);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            // %N takes capture N-1. For example, "调用 '%2' 时第 %1 个参数不对（%3）" with the captures ("1",
            // "insert", text) puts "insert" first and "1" second. A reference beyond the captures
            // writes nothing.
            const std::size_t n = static_cast<std::size_t>(text[++i] - '1');
            if (n < captures.size())
                out += slotText(captures[n].first, captures[n].second, ErrorLanguage::Chinese, depth);
            continue;
        }
        out += text[i];
    }
    return out;
}

/// LuaJIT's English again, with its quoted keywords as dialect words and nested messages rendered.
std::string fillEnglish(const Pattern& pattern, const Captures& captures, int depth) {
    std::string out;
    std::size_t n = 0;
    for (const Piece& piece : pattern) {
        if (piece.slot == Slot::None) {
            // Literals get the dialect words for their quoted keywords, and slots are filled from
            // the captures in order.
            out += dialectMessage(piece.literal);
        } else if (n < captures.size()) {
            out += slotText(captures[n].first, captures[n].second, ErrorLanguage::English, depth);
            ++n;
        }
    }
    return out;
}

std::string renderKind(int k, const Captures& captures, ErrorLanguage language, int depth) {
    // Chinese fills the row's template, while English rebuilds LuaJIT's own text from the compiled
    // pattern.
    if (language == ErrorLanguage::Chinese) return fillChinese(kKinds[k].chinese, captures, depth);
    return fillEnglish(compiledKinds()[k], captures, depth);
}

/// A message without its location in `language`, or nothing when it is of no known kind.
std::optional<std::string> renderBody(std::string_view body, ErrorLanguage language, int depth) {
    // Limits the recursion through Text and Lines slots; past this depth the caller keeps the raw
    // text.
    if (depth > kDeepestNesting) return std::nullopt;
    Captures captures;
    if (const int k = findIn(compiledKinds(), body, captures); k >= 0) return renderKind(k, captures, language, depth);
    // The parser names the token it stopped at after any of its messages.
    if (!body.ends_with('\'')) return std::nullopt;
    for (std::size_t at = body.find(kNear); at != std::string_view::npos; at = body.find(kNear, at + 1)) {
        const int k = findIn(compiledKinds(), body.substr(0, at), captures);
        if (k < 0) continue;
        // The token is the text between " near '" and the body's final quote.
        const std::string_view near = body.substr(at + kNear.size(), body.size() - at - kNear.size() - 1);
        std::string out = renderKind(k, captures, language, depth);
        if (language == ErrorLanguage::English)
            out += std::string(kNear) + std::string(tokenText(near)) + "'";
        else if (near == "<eof>")
            out += "（到了文件末尾）";
        else
            out += "（在 " + chineseToken(near) + " 附近）";
        return out;
    }
    return std::nullopt;
}

/// True when text[0, end) is a location "chunk:line: " on one line.
bool isLocation(std::string_view text, std::size_t end) {
    // end points just past ": ". The text needs digits before it, a ':' before the digits and at
    // least one byte of chunk name before that: "a.lua:12: " passes, while "12: " and "a.lua:: "
    // fail.
    if (end < 4 || text.substr(end - 2, 2) != ": ") return false;
    std::size_t digits = end - 2;
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
    if (digits == end - 2 || digits < 2 || text[digits - 1] != ':') return false;
    return text.substr(0, end).find('\n') == std::string_view::npos;
}

/// A message with an optional location in `language`; unchanged when of no known kind.
std::string renderHead(std::string_view head, ErrorLanguage language, int depth) {
    // Messages longer than kLongestMessage are returned unchanged.
    if (head.size() > kLongestMessage) return std::string(head);
    // A message without a location is tried first, then each ": " in the first kLongestLocation
    // bytes that ends a location. This lets a chunk name that itself contains ": " still be
    // handled; the location is kept as it is.
    if (auto rendered = renderBody(head, language, depth)) return *rendered;
    const std::size_t limit = std::min(head.size(), kLongestLocation);
    for (std::size_t at = head.find(": "); at != std::string_view::npos && at < limit; at = head.find(": ", at + 1)) {
        if (!isLocation(head, at + 2)) continue;
        if (auto rendered = renderBody(head.substr(at + 2), language, depth))
            return std::string(head.substr(0, at + 2)) + *rendered;
    }
    return std::string(head);
}

/// One traceback line ("\tfile:line: in function 'f'") in Chinese; nothing when left out.
std::optional<std::string> chineseFrame(std::string_view line) {
    // LuaJIT's line for skipped frames.
    if (line == "\t...") return std::string("  ……");
    // A line not led by a tab, such as a script's own text, is kept as it is.
    if (!line.starts_with('\t')) return std::string(line);
    const std::string_view frame = line.substr(1);
    Captures captures;
    for (std::size_t at = frame.find(": "); at != std::string_view::npos; at = frame.find(": ", at + 1)) {
        const int k = findIn(compiledFrames(), frame.substr(at + 2), captures);
        if (k < 0) continue;
        // Frames known only by an address or "?" are left out of the Chinese traceback.
        if (kFrames[k].chinese.empty()) return std::nullopt;
        // The tab is replaced by two spaces and the "file:line: " part is kept.
        return "  " + std::string(frame.substr(0, at + 2)) + fillChinese(kFrames[k].chinese, captures, 0);
    }
    // A frame of no known shape keeps its tab and text.
    return std::string(line);
}

std::string chineseTraceback(std::string_view traceback) {
    std::string out(kTracebackHeaderChinese);
    // The text must begin with kTracebackHeader; errorMessageText guarantees this by splitting
    // there. Each "\n"-led line is then rendered as a frame.
    traceback.remove_prefix(kTracebackHeader.size());
    while (traceback.starts_with('\n')) {
        traceback.remove_prefix(1);
        const std::size_t end = traceback.find('\n');
        if (const auto frame = chineseFrame(traceback.substr(0, end))) out += "\n" + *frame;
        traceback = end == std::string_view::npos ? std::string_view() : traceback.substr(end);
    }
    return out;
}

}  // namespace

std::span<const ErrorKind> errorKinds() { return kKinds; }

// Returns an index into errorKinds(), or -1 when no row matches the whole body.
int findErrorKind(std::string_view body) {
    Captures captures;
    return findIn(compiledKinds(), body, captures);
}

std::string errorMessageText(std::string_view message, ErrorLanguage language) {
    // The traceback handler puts the traceback after the message, on a line of its own;
    // a script's own message may hold a traceback of its own before that one.
    std::size_t split = message.rfind(kTracebackHeader);
    while (split != std::string_view::npos) {
        const std::size_t end = split + kTracebackHeader.size();
        // Uses the last header that stands on a line of its own. A header in the middle of a line
        // is passed over, and the search moves on to an earlier occurrence.
        if ((split == 0 || message[split - 1] == '\n') && (end == message.size() || message[end] == '\n')) break;
        // The search ends at position 0 instead of stepping to split - 1, which would wrap around.
        split = split == 0 ? std::string_view::npos : message.rfind(kTracebackHeader, split - 1);
    }
    if (split == std::string_view::npos) return renderHead(message, language, 0);
    // split - 1 drops the newline before the header. For example, "x.lua:3: boom\nstack
    // traceback:..." splits at 14 and renders only "x.lua:3: boom" as the message. A message that
    // is a traceback alone gets no first line.
    std::string out = split == 0 ? std::string() : renderHead(message.substr(0, split - 1), language, 0) + "\n";
    const std::string_view traceback = message.substr(split);
    // The English traceback is kept exactly as LuaJIT wrote it.
    out += language == ErrorLanguage::Chinese ? chineseTraceback(traceback) : std::string(traceback);
    return out;
}

}  // namespace kel
