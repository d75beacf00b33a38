// `quillmoor res list`: the resources a published runner carries.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "publish/PublishData.h"
#include "publish/ResourceBlock.h"
#include "publish/VersionResource.h"
#include "shared/Codec.h"

namespace qmr::cli {
namespace {

const char* typeName(std::uint16_t type) {
    switch (type) {
        case kResourceVersion: return "version";
        case kResourceGroupIcon: return "group icon";
        case kResourceIcon: return "icon";
        case kResourceData: return "data";
        default: return "other";
    }
}

/// `text` from a file as the terminal may safely show it: characters print as they are,
/// a backslash as "\\", and every other byte (control bytes such as escape or zero, the
/// bytes of C1 controls, bytes that are not UTF-8) as "\xNN", so nothing in a file drives
/// the terminal.
std::string shownText(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string shown;
    auto escape = [&shown](unsigned char byte) {
        shown += "\\x";
        shown += kDigits[byte >> 4];
        shown += kDigits[byte & 15];
    };
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\\') {
            shown += "\\\\";
            ++at;
            continue;
        }
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) escape(byte);
            else shown += static_cast<char>(byte);
            ++at;
            continue;
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        const std::string_view character = text.substr(at, length);
        // U+0080 to U+009F are the C1 controls, which some terminals obey.
        const bool control = byte == 0xC2 && character.size() == 2 && static_cast<unsigned char>(character[1]) < 0xA0;
        if (length > 1 && character.size() == length && isValidUtf8(character) && !control) {
            shown += character;
            at += length;
            continue;
        }
        escape(byte);
        ++at;
    }
    return shown;
}

}  // namespace

int runResList(const Args& operands, std::ostream& out, std::ostream& err) {
    const ResourceList list = readResources(operands[0]);
    if (list.status != ResourceList::Status::Ok) {
        err << "quillmoor: " << shownText(list.error) << "\n";
        return kExitFailure;
    }
    for (const Resource& r : list.resources) {
        out << "type " << r.type << " (" << typeName(r.type) << ")  name " << shownText(resourceNameText(r))
            << "  language " << r.language << "  size " << r.bytes.size() << "\n";
        if (r.type == kResourceData && (r.nameText == kScriptNamesResource || r.nameText == kScriptFilesResource)) {
            // Its lines, as the published runner reads them: entry number, tab, module or file name.
            for (const auto& [entry, names] : readScriptNamesText(r.bytes))
                for (const std::string& name : names) out << "  " << entry << "\t" << shownText(name) << "\n";
            continue;
        }
        if (r.type == kResourceData && r.nameText == kGameNameResource) {
            out << "  " << shownText(r.bytes) << "\n";
            continue;
        }
        if (r.type != kResourceVersion) continue;
        std::string reason;
        const auto info = decodeVersionResource(r.bytes, &reason);
        if (!info) {
            out << "  (" << shownText(reason) << ")\n";
            continue;
        }
        for (const auto& [key, value] : info->strings)
            out << "  " << shownText(key) << " = " << shownText(value) << "\n";
    }
    return kExitOk;
}

}  // namespace qmr::cli
