// Icon files, icon images and the icon group layout.
#include "publish/IconResource.h"

#include "publish/ResourceBlock.h"
#include "platform/LittleEndian.h"
#include "shared/Files.h"
#include "shared/PictureLimits.h"

namespace qmr {
namespace {

using namespace le;

constexpr std::size_t kIconHeader = 6;
constexpr std::size_t kFileEntry = 16;

/// The directory fields every entry shares, in both layouts.
void putDirectoryFields(std::string& out, const IconImage& image) {
    out += static_cast<char>(image.width);
    out += static_cast<char>(image.height);
    out += static_cast<char>(image.colourCount);
    out += '\0';
    put16(out, image.planes);
    put16(out, image.bitCount);
    put32(out, static_cast<std::uint32_t>(image.bytes.size()));
}

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

/// The 4 bytes at `at`, high byte first, as a PNG stores numbers.
std::uint32_t getBig32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

/// The width and height an icon image's own header claims: an embedded PNG's IHDR, else
/// the bitmap header, whose height counts the colour rows and the mask rows. Nullopt when
/// the bytes are too short to hold that header.
std::optional<std::pair<std::int64_t, std::int64_t>> claimedSize(std::string_view image) {
    if (image.starts_with(kPngSignature)) {
        // The signature, then the IHDR chunk's length and type, then width and height.
        if (image.size() < 24) return std::nullopt;
        return std::pair<std::int64_t, std::int64_t>{getBig32(image, 16), getBig32(image, 20)};
    }
    if (image.size() < 12) return std::nullopt;
    // The old 12-byte bitmap header holds 16-bit sides; the later ones signed 32-bit sides,
    // a negative height for rows stored from the top.
    if (get32(image, 0) == 12)
        return std::pair<std::int64_t, std::int64_t>{get16(image, 4), (get16(image, 6) + 1) / 2};
    const auto width = static_cast<std::int32_t>(get32(image, 4));
    const auto height = static_cast<std::int32_t>(get32(image, 8));
    const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
    return std::pair<std::int64_t, std::int64_t>{width, (rows + 1) / 2};
}

}  // namespace

std::optional<std::vector<IconImage>> parseIconFile(std::string_view ico, std::string* error) {
    auto fail = [error](const std::string& why) -> std::optional<std::vector<IconImage>> {
        if (error) *error = "不是图标文件：" + why;
        return std::nullopt;
    };
    if (ico.size() < kIconHeader || get16(ico, 0) != 0 || get16(ico, 2) != 1) return fail("没有图标文件头");
    const std::size_t count = get16(ico, 4);
    if (count == 0) return fail("其中没有图像");
    if (ico.size() < kIconHeader + count * kFileEntry) return fail("图像目录不完整");
    std::vector<IconImage> images;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = kIconHeader + i * kFileEntry;
        IconImage image;
        image.width = static_cast<std::uint8_t>(ico[e]);
        image.height = static_cast<std::uint8_t>(ico[e + 1]);
        image.colourCount = static_cast<std::uint8_t>(ico[e + 2]);
        image.planes = get16(ico, e + 4);
        image.bitCount = get16(ico, e + 6);
        const std::size_t size = get32(ico, e + 8);
        const std::size_t offset = get32(ico, e + 12);
        if (offset > ico.size() || size > ico.size() - offset)
            return fail("第 " + std::to_string(i + 1) + " 幅图像超出了文件末尾");
        image.bytes = std::string(ico.substr(offset, size));
        // The image's own header says how large it decodes to, whatever the directory says.
        const auto claimed = claimedSize(image.bytes);
        if (!claimed) return fail("image " + std::to_string(i + 1) + " is cut short");
        if (!pictureSizeAllowed(claimed->first, claimed->second)) {
            if (claimed->first < 1 || claimed->second < 1)
                return fail("image " + std::to_string(i + 1) + " has no size");
            if (error) *error = pictureTooLargeMessage(claimed->first, claimed->second);
            return std::nullopt;
        }
        images.push_back(std::move(image));
    }
    return images;
}

std::string iconFileBytes(const std::vector<IconImage>& images) {
    std::string out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(images.size()));
    std::size_t offset = kIconHeader + images.size() * kFileEntry;
    for (const IconImage& image : images) {
        putDirectoryFields(out, image);
        put32(out, static_cast<std::uint32_t>(offset));
        offset += image.bytes.size();
    }
    for (const IconImage& image : images) out += image.bytes;
    return out;
}

IconImage iconImageFromPixels(int size, const std::vector<std::uint32_t>& argb) {
    IconImage image;
    image.width = image.height = static_cast<std::uint8_t>(size == 256 ? 0 : size);
    const auto n = static_cast<std::size_t>(size);
    std::string& out = image.bytes;
    // The bitmap header: its height counts the colour rows and the mask rows.
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);
    put16(out, 32);
    for (int i = 0; i < 6; ++i) put32(out, 0);
    for (std::size_t row = n; row-- > 0;)
        for (std::size_t x = 0; x < n; ++x) put32(out, row * n + x < argb.size() ? argb[row * n + x] : 0);
    // The mask: one bit a pixel, set where it is fully transparent, rows padded to 4 bytes.
    const std::size_t stride = (n + 31) / 32 * 4;
    for (std::size_t row = n; row-- > 0;) {
        std::string bits(stride, '\0');
        for (std::size_t x = 0; x < n; ++x) {
            const std::uint32_t pixel = row * n + x < argb.size() ? argb[row * n + x] : 0;
            if ((pixel >> 24) == 0) bits[x / 8] = static_cast<char>(bits[x / 8] | 0x80 >> (x % 8));
        }
        out += bits;
    }
    return image;
}

std::string iconGroupBytes(const std::vector<IconImage>& images, std::uint16_t firstNumber) {
    std::string out;
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(images.size()));
    std::uint16_t number = firstNumber;
    for (const IconImage& image : images) {
        putDirectoryFields(out, image);
        put16(out, number++);
    }
    out += std::string(2, '\0');
    return out;
}

std::optional<std::vector<Resource>> iconResources(const std::string& iconFile, std::string* error) {
    std::string reason;
    const auto ico = readFileBytes(iconFile, &reason);
    if (!ico) {
        if (error) *error = "无法读取 " + iconFile + "：" + reason;
        return std::nullopt;
    }
    const auto images = parseIconFile(*ico, &reason);
    if (!images) {
        if (error) *error = iconFile + "：" + reason;
        return std::nullopt;
    }
    std::vector<Resource> resources;
    Resource group;
    group.type = kResourceGroupIcon;
    group.nameText = kIconGroupName;
    group.language = kLanguageNeutral;
    group.bytes = iconGroupBytes(*images, kFirstIconNumber);
    resources.push_back(std::move(group));
    std::uint16_t number = kFirstIconNumber;
    for (const IconImage& image : *images) {
        Resource r;
        r.type = kResourceIcon;
        r.nameNumber = number++;
        r.language = kLanguageNeutral;
        r.bytes = image.bytes;
        resources.push_back(std::move(r));
    }
    return resources;
}

bool WriteIcon(const std::string& file, const std::string& iconFile, std::string* error) {
    const auto resources = iconResources(iconFile, error);
    return resources && updateResources(file, *resources, error);
}

}  // namespace qmr
