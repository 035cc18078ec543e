/*
 * Reads the GNU build-id note from the running program's own loaded segments and returns its bytes
 * as hex text. The loader's iterator hands each object to a callback along with the string to
 * fill. The callback ends the iteration after the first object, so the string stays empty when
 * that object has no such note.
 */
#include "engine/platform/build_id.h"

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <link.h>

namespace engine {

namespace {

// Note names and descriptors are padded to four bytes: a size of 4 stays 4, 5 becomes 8.
constexpr std::size_t align4(std::size_t n) {
    return (n + 3) & ~std::size_t{3};
}

/// The GNU build-id note among the program's loaded note segments.
int findBuildId(dl_phdr_info* info, std::size_t, void* data) {
    auto& out = *static_cast<std::string*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
        std::size_t offset = 0;
        while (offset + sizeof(ElfW(Nhdr)) <= segment.p_memsz) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at + offset, sizeof note);
            const std::size_t name = offset + sizeof note;
            const std::size_t desc = name + align4(note.n_namesz);
            const std::size_t next = desc + align4(note.n_descsz);
            // Sizes that run past the segment end its walk before the name or bytes are read.
            if (next > segment.p_memsz) break;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(at + name, "GNU", 4) == 0 && note.n_descsz > 0) {
                static constexpr char kHex[] = "0123456789abcdef";
                for (std::size_t k = 0; k < note.n_descsz; ++k) {
                    out += kHex[at[desc + k] >> 4];
                    out += kHex[at[desc + k] & 15];
                }
                return 1;
            }
            offset = next;
        }
    }
    // The first object listed is the program itself; the libraries' notes are theirs.
    return 1;
}

} // namespace

std::string buildIdentity() {
    std::string id;
    dl_iterate_phdr(findBuildId, &id);
    return id;
}

} // namespace engine
