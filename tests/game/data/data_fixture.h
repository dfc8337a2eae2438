// Archives written with the engine's GTZ writer into a temporary working
// folder, and the archive set reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/path_utils.h"
#include "engine/core/stream_device.h"
#include "game/data/archive_set.h"
#include "platform/system/file_system.h"
#include "tests/support/temp_folder.h"

namespace brask_test {

struct ArchiveFile {
    std::string path; // "Datas\\GENs\\LEVELS.GEN": folders, then the name
    std::string bytes;
    bool packed = false;
};

// Writes an archive of the files at gtzPath below the folder; with an index
// path, also its directory file there.
inline void WriteArchive(const TempFolder& folder, const std::string& gtzPath,
                         const std::vector<ArchiveFile>& files, const std::string& indexPath = {}) {
    Zarngen::CGtzArchive archive;
    for (const ArchiveFile& f : files) {
        std::string dir = Zarngen::DirectoryOf(f.path);
        dir.pop_back();
        archive.MakeDirectory(dir);
        auto file = Zarngen::CGtzFile::FromBytes(Zarngen::GtzBytes(f.bytes.begin(), f.bytes.end()),
                                                 Zarngen::SplitPath(f.path), 0);
        if (f.packed) file->Pack(9);
        archive.CurrentDirectory()->AddFile(std::move(file));
    }
    Zarngen::CMemoryDevice gtz("out.gtz");
    {
        Zarngen::CArchiveStream stream(gtz, Zarngen::CArchiveStream::Mode::Store);
        archive.Serialize(stream);
        stream.Close();
    }
    folder.Write(gtzPath, std::string(gtz.Bytes().begin(), gtz.Bytes().end()));
    if (!indexPath.empty()) {
        Zarngen::CMemoryDevice str("out.str");
        Zarngen::CMemoryDevice marker;
        Zarngen::CArchiveStream stream(str, Zarngen::CArchiveStream::Mode::Store);
        archive.Serialize(stream, &marker);
        stream.Close();
        folder.Write(indexPath, std::string(str.Bytes().begin(), str.Bytes().end()));
    }
}

// A temporary working folder with no archive open.
class DataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetRootFolder(platform::PathRoot::Data, folder.Path());
        Brask::CloseAllArchives();
    }
    void TearDown() override {
        Brask::CloseAllArchives();
        platform::SetRootFolder(platform::PathRoot::Data, {});
    }
    std::string Load(std::string_view path) {
        auto block = Brask::LoadWholeFile(path);
        return block ? std::string(block->Text(), block->Size()) : std::string("<none>");
    }

    TempFolder folder;
};

} // namespace brask_test
