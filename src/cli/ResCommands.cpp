// `quillmoor res list`: the resources a published runner carries.
#include "build/PublishData.h"
#include "build/ResourceBlock.h"
#include "build/VersionResource.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"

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

}  // namespace

int runResList(AppState&, const Args& operands, std::ostream& out, std::ostream& err) {
    const ResourceList list = readResources(operands[0]);
    if (list.status != ResourceList::Status::Ok) {
        err << "quillmoor: " << list.error << "\n";
        return kExitFailure;
    }
    for (const Resource& r : list.resources) {
        out << "type " << r.type << " (" << typeName(r.type) << ")  name " << resourceNameText(r) << "  language "
            << r.language << "  size " << r.bytes.size() << "\n";
        if (r.type == kResourceData && r.nameText == kScriptNamesResource) {
            // Its lines, as the published runner reads them: entry number, tab, module name.
            for (const auto& [entry, names] : readScriptNamesText(r.bytes))
                for (const std::string& name : names) out << "  " << entry << "\t" << name << "\n";
            continue;
        }
        if (r.type != kResourceVersion) continue;
        std::string reason;
        const auto info = decodeVersionResource(r.bytes, &reason);
        if (!info) {
            out << "  (" << reason << ")\n";
            continue;
        }
        for (const auto& [key, value] : info->strings) out << "  " << key << " = " << value << "\n";
    }
    return kExitOk;
}

}  // namespace qmr::cli
