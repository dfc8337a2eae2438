// gtz: builds, lists and extracts GTZ archives from the command line.
//
//   gtz pack [--str] [--keep-source-paths] [--time SECONDS] LISTFILE ARCHIVE
//   gtz list ARCHIVE [STR]
//   gtz cat ARCHIVE PATH
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/stream_device.h"
#include "platform/system/file_system.h"

using namespace Zarngen;

namespace {

// Turns a command line into one archive operation: packing a list file into an archive, printing
// an archive's tree, or copying one entry to standard output. main picks Pack, List or Cat and
// turns exceptions into exit code 1, while wrong usage gives 2. Pack fills an archive from the
// list and hands it to StoreArchive, once for the archive itself and, on request, once more for
// the directory file. List and Cat both go through OpenArchive, which either loads everything or
// ties the entries to an archive file that stays open.
int Usage() {
    std::fprintf(stderr, "usage: gtz pack [--str] [--keep-source-paths] [--time SECONDS] LISTFILE ARCHIVE\n"
                         "       gtz list ARCHIVE [STR]\n"
                         "       gtz cat ARCHIVE PATH\n");
    return 2;
}

// Writes the archive (full, or as a directory file) atomically.
void StoreArchive(CGtzArchive& archive, const std::filesystem::path& target, bool directoryFile) {
    platform::CAtomicFile out;
    if (!out.Open(target)) throw std::runtime_error(target.string() + ": cannot create");
    CFileDevice device(out.File());
    {
        // The stream is closed and gone before Commit, so the file is complete when it replaces
        // the target.
        CArchiveStream stream(device, CArchiveStream::Mode::Store);
        // Serialize gets the marker only when a directory file is wanted; a null pointer asks for
        // the full archive.
        CMemoryDevice marker("directory file");
        archive.Serialize(stream, directoryFile ? &marker : nullptr);
        stream.Close();
    }
    if (!out.Commit()) throw std::runtime_error(target.string() + ": cannot write");
}

int Pack(const std::vector<std::string>& args) {
    bool writeStr = false;
    bool keepSourcePaths = false;
    bool fixedTime = false;
    std::uint32_t time = 0;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--str") {
            writeStr = true;
        } else if (args[i] == "--keep-source-paths") {
            keepSourcePaths = true;
        } else if (args[i] == "--time") {
            // The value is the next word, so --time as the last argument is a usage error.
            if (i + 1 >= args.size()) return Usage();
            char* end = nullptr;
            unsigned long long value = std::strtoull(args[++i].c_str(), &end, 10);
            // args[i] is the value by now, since ++i above moved on to it. Empty text, trailing
            // characters and numbers beyond 32 bits are refused: 4294967295 passes, 4294967296
            // does not.
            if (end == args[i].c_str() || *end != '\0' || value > 0xFFFFFFFFull) {
                std::fprintf(stderr, "gtz: bad time %s\n", args[i].c_str());
                return 2;
            }
            fixedTime = true;
            time = static_cast<std::uint32_t>(value);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) return Usage();
    const std::filesystem::path listPath = positional[0];
    const std::filesystem::path archivePath = positional[1];

    std::optional<std::string> text = platform::ReadWholeFile(listPath);
    if (!text) {
        std::fprintf(stderr, "gtz: cannot read %s\n", listPath.c_str());
        return 1;
    }
    // Set before the list is parsed, so that warnings raised during parsing reach standard error
    // too.
    SetGtzWarningHandler([](const std::string& message, const std::string& caption) {
        std::fprintf(stderr, "gtz:%s:%s\n", caption.c_str(), message.c_str());
    });
    CGtzArchive archive;
    std::filesystem::path base = listPath.parent_path();
    // A bare name such as files.lst has no parent path; its folder is then the current one.
    if (base.empty()) base = ".";
    archive.ParsePackList(SplitPackList(*text), base);
    if (!keepSourcePaths) archive.ClearSourcePaths();
    if (fixedTime) {
        // A stack of folders still to visit replaces recursion. The order of visits does not
        // matter, because the files all get the same time. The pointers are borrowed from the
        // archive.
        std::vector<const CGtzDirectory*> pending;
        for (const auto& root : archive.Roots())
            pending.push_back(root.get());
        while (!pending.empty()) {
            const CGtzDirectory* dir = pending.back();
            pending.pop_back();
            for (const auto& file : dir->Files())
                file->SetTime(time);
            for (const auto& child : dir->Children())
                pending.push_back(child.get());
        }
    }
    // A failure here throws, so no directory file is written for an archive that could not be
    // stored.
    StoreArchive(archive, archivePath, false);
    if (writeStr) {
        std::filesystem::path strPath = archivePath;
        // data.gtz gives data.str in the same folder.
        strPath.replace_extension(".str");
        StoreArchive(archive, strPath, true);
    }
    return 0;
}

// Opens an archive in full, or lazily from a directory file.
void OpenArchive(CGtzArchive& archive, const std::string& gtzPath, const std::string* strPath) {
    // Held by a unique_ptr because the directory-file path below hands the file to a device that
    // outlives this function.
    auto gtz = std::make_unique<platform::CFile>();
    if (!gtz->OpenRead(gtzPath)) throw std::runtime_error(gtzPath + ": cannot open");
    if (strPath == nullptr) {
        // The device only borrows the file and both end with this function, so the load has to be
        // complete on return.
        CFileDevice device(*gtz);
        CArchiveStream stream(device, CArchiveStream::Mode::Load);
        archive.Serialize(stream);
        return;
    }
    platform::CFile str;
    if (!str.OpenRead(*strPath)) throw std::runtime_error(*strPath + ": cannot open");
    CFileDevice strDevice(str);
    CArchiveStream stream(strDevice, CArchiveStream::Mode::Load);

    // The archive keeps the ".gtz" open for its entries.
    auto source = std::make_unique<CFileDevice>(std::move(gtz));
    archive.Serialize(stream, source.get());
    // Moving the unique_ptr leaves the device at the same address, so the pointer given to
    // Serialize stays valid for as long as the archive keeps the source.
    archive.KeepSource(std::move(source));
}

// The tree the packer's window shows, two spaces deeper per level: folders
// as "name/", entries as name, kind, size and packed size, tab-separated.
void PrintTree(const GtzTreeItem& parent, const std::string& indent) {
    for (const GtzTreeItem& item : parent.children) {
        if (item.directory) {
            std::printf("%s%s/\n", indent.c_str(), item.text.c_str());
            PrintTree(item, indent + "  ");
            continue;
        }
        const CGtzFile& file = *item.file;
        // Only zlib entries show a recorded packed size; the others repeat their plain size in the
        // last column.
        const std::uint32_t packed =
            file.Kind() == CGtzFile::KIND_ZLIB ? file.RecordedPackedSize() : file.GetSize();
        std::printf("%s%s\t%u\t%u\t%u\n", indent.c_str(), item.text.c_str(), unsigned(file.Kind()),
                    unsigned(file.GetSize()), unsigned(packed));
    }
}

int List(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return Usage();
    CGtzArchive archive;
    OpenArchive(archive, args[0], args.size() == 2 ? &args[1] : nullptr);
    GtzTreeItem tree;
    archive.FillTreeView(tree);
    PrintTree(tree, "");
    return 0;
}

int Cat(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage();
    CGtzArchive archive;
    OpenArchive(archive, args[0], nullptr);
    const GtzBytes* bytes = archive.GetFile(args[1], false);
    // Null means there is no such entry, while an empty entry gives a valid pointer and succeeds
    // without output.
    if (bytes == nullptr) {
        std::fprintf(stderr, "gtz: %s: not in %s\n", args[1].c_str(), args[0].c_str());
        return 1;
    }
    if (!bytes->empty() && std::fwrite(bytes->data(), 1, bytes->size(), stdout) != bytes->size()) return 1;
    // Output is buffered, so a full disk may show only at the flush, which therefore counts in the
    // exit code.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "pack") return Pack(args);
        if (command == "list") return List(args);
        if (command == "cat") return Cat(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gtz: %s\n", e.what());
        return 1;
    }
    return Usage();
}
