/*
 * Gives each object its own new directory, fills it on request and deletes the whole tree in the
 * destructor. The constructor either sets m_path to a directory it has just created or throws, so
 * Write and the destructor can rely on it.
 */
#include "tests/support/temp_folder.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace brask_test {

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            std::filesystem::temp_directory_path() /
            ("brask-test-" + std::to_string(stamp) + "-" + std::to_string(counter.fetch_add(1)));
        // create_directory answers false when the name is already taken, so the loop goes on with
        // the next counter value.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempFolder::Write(const std::filesystem::path& relative, std::string_view bytes) const {
    std::filesystem::path target = m_path / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + target.string());
    return target;
}

} // namespace brask_test
