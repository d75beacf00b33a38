// The resource block: encoding, finding, decoding and updating it in a file.
#include "publish/ResourceBlock.h"

#include <limits>

#include "publish/Checksum.h"
#include "platform/LittleEndian.h"
#include "shared/Files.h"

namespace qmr {
namespace {

using namespace le;

// The magic's length is given as 8 so that its final zero byte is part of the string_view.
constexpr std::string_view kHeaderMagic{"QMRRSRC\0", 8};
constexpr std::string_view kTrailerMagic{"QMRRSEND", 8};
// The header is the magic plus a 4-byte entry count. An entry head is four 16-bit fields and a
// 32-bit data size. The trailer is checksum, size and the 8-byte magic.
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntryHeadSize = 12;
constexpr std::size_t kTrailerSize = 16;

constexpr std::string_view kDamaged = "资源块已损坏：";

/// True when a trailer ends at `end` in `file` whose block is all there with its magic;
/// `place` then receives where it lies.
bool trailerAt(std::string_view file, std::size_t end, ResourceBlockPlace& place) {
    // A block with no entries still needs header and trailer, 28 bytes, so any shorter end cannot
    // close one.
    if (end < kTrailerSize + kHeaderSize || end > file.size()) return false;
    const std::size_t trailer = end - kTrailerSize;
    if (file.substr(trailer + 8, 8) != kTrailerMagic) return false;
    // This size counts header and entries only. Requiring it to be at most `trailer` keeps
    // `trailer - size` from wrapping. For example, a trailer at 1000 with size 100 places the
    // block at 900, 116 bytes with its trailer.
    const std::uint32_t size = get32(file, trailer + 4);
    if (size < kHeaderSize || size > trailer) return false;
    place = {trailer - size, size + kTrailerSize};
    // Requiring the header magic at the computed start rejects a stray "QMRRSEND" sequence inside
    // other data.
    return file.substr(place.offset, kHeaderMagic.size()) == kHeaderMagic;
}

bool checksumHolds(std::string_view file, const ResourceBlockPlace& place) {
    // The checksum covers everything before the trailer and is stored in the trailer's first four
    // bytes.
    const std::size_t body = place.size - kTrailerSize;
    return crc32Of(file.substr(place.offset, body)) == get32(file, place.offset + body);
}

}  // namespace

std::string encodeResourceBlock(const std::vector<Resource>& resources) {
    std::string out(kHeaderMagic);
    // The count is written before the entries are checked; on failure the partial `out` is dropped
    // by returning {}.
    put32(out, static_cast<std::uint32_t>(resources.size()));
    for (const Resource& r : resources) {
        // An encoded block always holds at least header and trailer, so an empty result can only
        // mean one of these limits was exceeded, and `withResources` relies on that.
        if (r.nameText.size() > std::numeric_limits<std::uint16_t>::max() ||
            r.bytes.size() > std::numeric_limits<std::uint32_t>::max())
            return {};
        put16(out, r.type);
        put16(out, r.language);
        // A text name stores 0 as its number, so a number set alongside a text is not kept.
        put16(out, r.nameText.empty() ? r.nameNumber : 0);
        put16(out, static_cast<std::uint16_t>(r.nameText.size()));
        put32(out, static_cast<std::uint32_t>(r.bytes.size()));
        out += r.nameText;
        padTo4(out);
        out += r.bytes;
        padTo4(out);
    }
    // Size and CRC are taken before the trailer is appended, so both cover header and entries
    // alone, as `trailerAt` and `checksumHolds` expect.
    const auto size = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32Of(out);
    put32(out, crc);
    put32(out, size);
    out += kTrailerMagic;
    return out;
}

std::optional<ResourceBlockPlace> findResourceBlock(std::string_view file, bool* damaged) {
    if (damaged) *damaged = false;
    ResourceBlockPlace place;
    bool sawTrailer = false;
    // When nothing was appended after the block, its trailer ends the file.
    if (trailerAt(file, file.size(), place)) {
        if (checksumHolds(file, place)) return place;
        sawTrailer = true;
    }
    // Data follows the block: the last trailer whose block holds.
    std::size_t from = file.size();
    while (from > 0) {
        // Each round searches for the magic before `from` and then moves `from` to the hit,
        // stepping back through every occurrence in turn.
        const std::size_t hit = file.rfind(kTrailerMagic, from - 1);
        if (hit == std::string_view::npos) break;
        // The magic is the trailer's last 8 bytes, so the trailer ends 8 bytes after the magic
        // begins.
        if (trailerAt(file, hit + 8, place)) {
            if (checksumHolds(file, place)) return place;
            sawTrailer = true;
        }
        from = hit;
    }
    // `damaged` is set only when no block held but some trailer with a header magic was seen.
    if (damaged) *damaged = sawTrailer;
    return std::nullopt;
}

std::optional<std::vector<Resource>> decodeResourceBlock(std::string_view block, std::string* error) {
    auto fail = [error](const std::string& reason) -> std::optional<std::vector<Resource>> {
        if (error) *error = std::string(kDamaged) + reason;
        return std::nullopt;
    };
    ResourceBlockPlace place;
    // An offset of 0 means the given bytes start exactly at the header.
    if (!trailerAt(block, block.size(), place) || place.offset != 0) return fail("找不到块头和块尾");
    if (!checksumHolds(block, place)) return fail("校验和不符");
    const std::size_t end = block.size() - kTrailerSize;
    const std::uint32_t count = get32(block, 8);
    std::vector<Resource> resources;
    std::size_t at = kHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        // `at` never passes `end`, because of the check below, so this subtraction cannot wrap.
        if (end - at < kEntryHeadSize) return fail("第 " + std::to_string(i + 1) + " 项不完整");
        Resource r;
        r.type = get16(block, at);
        r.language = get16(block, at + 2);
        r.nameNumber = get16(block, at + 4);
        const std::size_t nameSize = get16(block, at + 6);
        const std::size_t dataSize = get32(block, at + 8);
        at += kEntryHeadSize;
        // Sizes are compared with the space left instead of being added to `at`, which could
        // overflow. For example, a 10-byte name takes 12 bytes.
        if (alignedTo4(nameSize) > end - at || alignedTo4(dataSize) > end - at - alignedTo4(nameSize))
            return fail("第 " + std::to_string(i + 1) + " 项超出了资源块");
        r.nameText = std::string(block.substr(at, nameSize));
        at += alignedTo4(nameSize);
        r.bytes = std::string(block.substr(at, dataSize));
        at += alignedTo4(dataSize);
        resources.push_back(std::move(r));
    }
    // Bytes left over, even zero padding, mean the count and the entries disagree.
    if (at != end) return fail("最后一项之后还有多余的数据");
    return resources;
}

ResourceList readResources(const std::string& path) {
    ResourceList list;
    std::string reason;
    const auto bytes = readFileBytes(path, &reason);
    if (!bytes) {
        list.status = ResourceList::Status::Unreadable;
        list.error = "无法读取 " + path + "：" + reason;
        return list;
    }
    bool damaged = false;
    const auto place = findResourceBlock(*bytes, &damaged);
    if (!place) {
        list.status = damaged ? ResourceList::Status::Damaged : ResourceList::Status::NoBlock;
        list.error = path + "：" + (damaged ? std::string(kDamaged) + "校验和不符" : std::string("没有资源块"));
        return list;
    }
    auto resources = decodeResourceBlock(std::string_view(*bytes).substr(place->offset, place->size), &reason);
    if (!resources) {
        list.status = ResourceList::Status::Damaged;
        list.error = path + "：" + reason;
        return list;
    }
    list.resources = std::move(*resources);
    return list;
}

std::optional<std::string> withResources(std::string bytes, const std::vector<Resource>& changes,
                                         const std::string& name, std::string* error) {
    std::vector<Resource> resources;
    bool damaged = false;
    if (const auto place = findResourceBlock(bytes, &damaged)) {
        // If the block is not last, rewriting it would shift the appended data and its recorded
        // start N.
        if (place->offset + place->size != bytes.size()) {
            if (error) *error = name + "：资源块之后已附加了数据，资源不能再更改";
            return std::nullopt;
        }
        auto old = decodeResourceBlock(std::string_view(bytes).substr(place->offset, place->size), error);
        if (!old) return std::nullopt;
        resources = std::move(*old);
        // The old block is cut off and a freshly encoded one is appended, so the block stays at
        // the end.
        bytes.resize(place->offset);
    } else if (damaged) {
        if (error) *error = name + "：" + std::string(kDamaged) + "校验和不符";
        return std::nullopt;
    }
    for (const Resource& change : changes) {
        bool replaced = false;
        // Resources added by earlier changes are searched too, so when two changes share a slot
        // the later one wins.
        for (Resource& r : resources)
            if (r.sameSlot(change)) {
                r.bytes = change.bytes;
                replaced = true;
            }
        if (!replaced) resources.push_back(change);
    }
    const std::string block = encodeResourceBlock(resources);
    if (block.empty()) {
        if (error) *error = name + "：资源过大，资源块容纳不下";
        return std::nullopt;
    }
    bytes += block;
    return bytes;
}

bool updateResources(const std::string& path, const std::vector<Resource>& changes, std::string* error) {
    std::string reason;
    auto bytes = readFileBytes(path, &reason);
    if (!bytes) {
        if (error) *error = "无法读取 " + path + "：" + reason;
        return false;
    }
    const auto updated = withResources(std::move(*bytes), changes, path, error);
    // The file is written only when `withResources` succeeded; otherwise `error` already holds its
    // reason.
    return updated && writeFileAtomic(path, *updated, error);
}

std::string resourceNameText(const Resource& resource) {
    return resource.nameText.empty() ? std::to_string(resource.nameNumber) : resource.nameText;
}

}  // namespace qmr
