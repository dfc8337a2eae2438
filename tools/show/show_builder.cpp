/*
 * Writes the data folder of the show: archives, fonts, music tracks and movies. BuildShow gathers
 * the files of each archive in memory as ArchiveContent, often from several content builders, and
 * then has WriteArchive pack and store them under Datas. AddLevelScripts assembles a level's
 * script sources from disk and adds them together with the level's lists. Fonts, music and movies
 * follow as plain files. Failures are thrown as exceptions and end the build, leaving in place
 * what was already written.
 */
#include "tools/show/show_builder.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/archive_stream.h"
#include "engine/core/gtz_archive.h"
#include "engine/core/stream_device.h"
#include "game/data/gen_writer.h"
#include "game/data/level_files_writer.h"
#include "game/data/script_assembler.h"
#include "game/data/script_file.h"
#include "game/data/trajectory_writer.h"
#include "media/movie/sample_movies.h"
#include "platform/audio/audio_wave.h"
#include "platform/system/file_system.h"
#include "tools/show/book_content.h"
#include "tools/show/characters_content.h"
#include "tools/show/credits_pictures.h"
#include "tools/show/definitions_content.h"
#include "tools/show/hud_content.h"
#include "tools/show/inventory_content.h"
#include "tools/show/level11_scene.h"
#include "tools/show/level12_content.h"
#include "tools/show/menu_skin_content.h"
#include "tools/show/menu_sounds_content.h"
#include "tools/show/menus_content.h"
#include "tools/show/show_sounds.h"
#include "tools/show/text_content.h"
#include "tools/show/weapons_content.h"

namespace BraskShow {

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The paths in BuildShow spell out LEVEL11 by hand, so a new number here needs those changed too.
constexpr int NEW_GAME_LEVEL = 11;
constexpr int PACK_LEVEL = 6;

// The files of one archive by path (either separator).
class ArchiveContent {
  public:
    // Separators are unified before the lookup, so a\b and a/b count as the same entry and the
    // second one throws. Case is kept: DATAS/x and datas/x are two entries.
    void Add(const std::string& path, Bytes bytes) {
        std::string normal = path;
        std::replace(normal.begin(), normal.end(), '\\', '/');
        if (!m_files.emplace(normal, std::move(bytes)).second)
            throw std::logic_error("archive path twice: " + path);
    }
    bool Empty() const { return m_files.empty(); }

    // Entries at the fixed entry time, packed with zlib where that makes them smaller.
    void Fill(Zarngen::CGtzArchive& archive) const {
        // The map hands entries over sorted by path, so the archive's order does not depend on the
        // order of the Add calls.
        for (const auto& [path, bytes] : m_files) {
            // DATAS/LEVEL11/LEVEL11.DB splits into the folder DATAS/LEVEL11 and the name
            // LEVEL11.DB. A path without a separator has no folder to go in and is refused.
            const std::size_t cut = path.rfind('/');
            if (cut == std::string::npos) throw std::logic_error("archive path without a folder: " + path);
            // AddFile below works on the current directory, so the folder is set up for each
            // entry, even when the entry before used the same one.
            archive.MakeDirectory(path.substr(0, cut));
            Zarngen::CGtzFile* file = archive.CurrentDirectory()->AddFile(
                Zarngen::CGtzFile::FromBytes(bytes, path.substr(cut + 1), SHOW_ENTRY_TIME));
            file->Pack(PACK_LEVEL);
            // Equal size counts as no gain: an entry of 100 bytes that packs to 100 is stored
            // plain.
            if (file->GetPackedSize() >= file->GetSize()) file->SetStored();
        }
    }

  private:
    std::map<std::string, Bytes> m_files;
};

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) throw std::runtime_error(path.parent_path().string() + ": cannot create the folder");
    if (!platform::ReplaceFile(path, bytes)) throw std::runtime_error(path.string() + ": cannot write");
}

Bytes StoreArchive(Zarngen::CGtzArchive& archive, bool directoryFile) {
    // The marker device lives inside the callback, for the length of the one Serialize call; a
    // null pointer asks for the archive itself.
    return Brask::StoreToBytes([&](Zarngen::CArchiveStream& stream) {
        Zarngen::CMemoryDevice marker("directory file");
        archive.Serialize(stream, directoryFile ? &marker : nullptr);
    });
}

// Writes "Datas/<name>.gtz", and with a directory file "Datas/<name>.str" too.
void WriteArchive(const fs::path& datas, const std::string& name, const ArchiveContent& content,
                  bool withStr) {
    Zarngen::CGtzArchive archive;
    // One filled archive serves both files, so the .str is stored from the same entries, with the
    // same packing, as the .gtz.
    content.Fill(archive);
    WriteFile(datas / (name + ".gtz"), StoreArchive(archive, false));
    if (withStr) WriteFile(datas / (name + ".str"), StoreArchive(archive, true));
}

std::string ReadText(const fs::path& path) {
    std::optional<std::string> text = platform::ReadWholeFile(path);
    if (!text) throw std::runtime_error(path.string() + ": cannot read");
    return *text;
}

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The fonts the text layer registers, copied from the system's DejaVu fonts.
void CopyFonts(const ShowOptions& options, const fs::path& datas) {
    // On the left the name the file gets in the show, on the right the system font it is copied
    // from: Impact.ttf holds DejaVu Sans Condensed Bold.
    const std::pair<const char*, const char*> fonts[] = {
        {"Impact.ttf", "DejaVuSansCondensed-Bold.ttf"},
        {"Times.ttf", "DejaVuSerif.ttf"},
        {"Corb____.ttf", "DejaVuSerifCondensed-BoldItalic.ttf"},
    };
    for (const auto& [target, source] : fonts) {
        const fs::path from = options.fontFolder / source;
        std::optional<std::string> bytes = platform::ReadWholeFile(from);
        if (!bytes)
            throw std::runtime_error("missing font " + from.string() +
                                     " (Debian packages fonts-dejavu-core and fonts-dejavu-extra)");
        WriteFile(datas / "fonts" / target, ToBytes(*bytes));
    }
}

// Assembles the level's scripts ("Main" first) into the level archive and
// writes its lists and configuration.
void AddLevelScripts(const fs::path& folder, int levelNumber, Brask::LevelDescription& level,
                     ArchiveContent& archive) {
    std::vector<fs::path> sources;
    std::error_code error;
    // When the folder cannot be opened the iterator equals the end, so the loop is skipped and the
    // check below reports it.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".txt") sources.push_back(entry.path());
    if (error) throw std::runtime_error(folder.string() + ": cannot read the script folder");
    // Directory order is unspecified, so the sort fixes the order in which scripts are assembled
    // and appended to the list: B.txt, Main.txt, A.txt becomes Main, A, B.
    std::sort(sources.begin(), sources.end(), [](const fs::path& a, const fs::path& b) {
        const bool aMain = a.stem() == "Main", bMain = b.stem() == "Main";
        return aMain != bMain ? aMain : a.filename().string() < b.filename().string();
    });
    if (sources.empty() || sources.front().stem() != "Main")
        throw std::runtime_error((folder / "Main.txt").string() + ": the level has no Main script");

    auto& scripts = level.List(Brask::LevelList::Script);
    Brask::ScriptAssembler assembler(level);
    std::vector<std::string> assembled;
    for (const fs::path& source : sources) {
        const std::string name = source.stem().string();
        // A name already listed keeps its place: level 11 starts with Main in the list and does
        // not get it twice.
        if (std::find(scripts.begin(), scripts.end(), name) == scripts.end()) scripts.push_back(name);
        const std::vector<std::int32_t> words = assembler.Assemble(source.string(), ReadText(source));
        archive.Add(Brask::ScriptFilePath(Brask::LevelName(levelNumber), name),
                    Brask::WriteScriptFile(words));
        assembled.push_back(name);
    }
    // Waits until all sources are assembled, as a script may name one whose file comes later in
    // the order.
    for (const std::string& name : scripts)
        if (std::find(assembled.begin(), assembled.end(), name) == assembled.end())
            throw std::runtime_error((folder / (name + ".txt")).string() +
                                     ": a script names it, but it is missing");
    // Comes last, so the written lists hold the final script names. The caller has to fill in the
    // level's other lists before this function runs.
    for (auto& [path, bytes] : Brask::LevelFilesWriter::WriteAll(levelNumber, level))
        archive.Add(path, std::move(bytes));
}

// Moves the bytes out, which leaves the given files empty, so a set can be added only once.
void AddFiles(ArchiveContent& archive, std::vector<ShowFile>& files) {
    for (ShowFile& file : files)
        archive.Add(file.path, std::move(file.bytes));
}

// The builders' results are spread over four archives, so none of these may be written before this
// has run.
void AddModelContent(ArchiveContent& gens, ArchiveContent& persos, ArchiveContent& level,
                     ArchiveContent& trajects) {
    CharacterFiles characters = BuildCharacterFiles();
    AddFiles(gens, characters.gens);
    AddFiles(persos, characters.persos);
    LevelObjectFiles objects = BuildLevelObjectFiles();
    AddFiles(gens, objects.gens);
    AddFiles(level, objects.level);
    AddFiles(trajects, objects.trajects);
}

} // namespace

fs::path DefaultScriptFolder() {
    // The macro is fixed when the program is built; BuildShow falls back on this path when the
    // options name no script folder.
    return fs::path(BRASK_SHOW_SCRIPTS);
}

void BuildShow(const ShowOptions& options) {
    if (options.output.empty()) throw std::runtime_error("no output folder");
    const fs::path datas = options.output / "Datas";
    const fs::path scripts = options.scriptFolder.empty() ? DefaultScriptFolder() : options.scriptFolder;

    // Level 11: scene, textures, lists, configuration and scripts.
    ArchiveContent level11;
    // Needed until level 12 is built, whose files are made from the same scene, so nothing may be
    // moved out of it before then.
    LevelScene scene = BuildLevel11Scene();
    std::ostringstream db;
    Zarngen::WriteSceneDb(db, scene.db);
    level11.Add("DATAS/LEVEL11/LEVEL11.DB", ToBytes(db.str()));
    for (const TextureSpec& texture : scene.textures)
        level11.Add("DATAS/LEVEL11/" + texture.fileName, DrawTexture(texture));
    for (const auto& [path, zones] : {std::pair{LEVEL11_COL_ZONES, BuildLevel11ColZones()},
                                      std::pair{LEVEL11_CAM_ZONES, BuildLevel11CamZones()}}) {
        std::ostringstream bytes;
        Zarngen::WriteSceneDb(bytes, zones);
        level11.Add(path, ToBytes(bytes.str()));
    }

    Brask::LevelDescription level;
    level.List(Brask::LevelList::Script) = {"Main"};
    level.List(Brask::LevelList::Trajectory) = {"L11_HALL"};
    level.List(Brask::LevelList::Room) = {"AA", "BB", "CC"};
    AddLevelScripts(scripts / Brask::LevelName(NEW_GAME_LEVEL), NEW_GAME_LEVEL, level, level11);

    // The trajectories the level's list names: a slow turn over four keys.
    ArchiveContent trajects;
    // Read after the scripts are assembled, so each name in the list by then gets its .TRJ file.
    for (const std::string& name : level.List(Brask::LevelList::Trajectory)) {
        Brask::TrajectoryWriter trajectory;
        // Unit quaternions as x, y, z, w, turning about y: each holds the sine and cosine of half
        // its angle. 0.38268343 and 0.92387953 belong to 22.5 degrees, so the second key stands at
        // 45; the four stand at 0, 45, 90 and 135 degrees.
        const float halfTurn[4][4] = {
            {0.0f, 0.0f, 0.0f, 1.0f},
            {0.0f, 0.38268343f, 0.0f, 0.92387953f},
            {0.0f, 0.70710678f, 0.0f, 0.70710678f},
            {0.0f, 0.92387953f, 0.0f, 0.38268343f},
        };
        for (const auto& q : halfTurn)
            trajectory.AddKey(Zarngen::CQuaternion{q[0], q[1], q[2], q[3]});
        trajects.Add("DATAS/TRAJECT/" + name + ".TRJ", trajectory.Bytes());
    }

    // Level 12: level 11's rooms again, with scripts of its own.
    ArchiveContent level12;
    for (ShowFile& file : BuildLevel12Files(scene))
        level12.Add(file.path, std::move(file.bytes));
    // No script is listed here, so Main becomes the first through the sorting in AddLevelScripts.
    Brask::LevelDescription level12Lists;
    level12Lists.List(Brask::LevelList::Room) = {"AA", "BB", "CC"};
    AddLevelScripts(scripts / Brask::LevelName(LEVEL12), LEVEL12, level12Lists, level12);

    ArchiveContent gens;
    Brask::GenWriter levels;
    levels.Comment("Scene file of each level, without extension");
    // Must match the path of the scene added to level11 above, less its .DB.
    levels.Section("LEVEL", NEW_GAME_LEVEL).Key("L_FILENAME", "DATAS/LEVEL11/LEVEL11");
    levels.Section("LEVEL", LEVEL12).Key("L_FILENAME", "DATAS/LEVEL12/LEVEL12");
    gens.Add("DATAS/GENs/LEVELS.GEN", ToBytes(levels.Text()));

    // The sound archive is filled from several builders, down to the books, so sample names have
    // to be unique across all of them; a repeated one makes Add throw.
    ArchiveContent sound, voices;
    for (ShowSound& sample : ShowSamples())
        sound.Add("datas/sound/" + sample.name + ".wav", std::move(sample.bytes));
    for (ShowSound& sample : ShowWeaponSamples())
        sound.Add("datas/sound/" + sample.name + ".wav", std::move(sample.bytes));
    for (ShowSound& voice : ShowVoices())
        voices.Add("datas/voices/" + voice.name + ".wav", std::move(voice.bytes));

    // Effects, bullets, weapons and items with their models, and the light templates.
    ArchiveContent objects;
    DefinitionFiles definitions = BuildDefinitionFiles();
    for (ShowFile& file : definitions.gens)
        gens.Add(file.path, std::move(file.bytes));
    for (ShowFile& file : definitions.objects)
        objects.Add(file.path, std::move(file.bytes));
    for (ShowFile& file : ShowHudPictures())
        objects.Add(file.path, std::move(file.bytes));

    ArchiveContent menus;
    for (ShowFile& file : ShowMenuPictures())
        menus.Add(file.path, std::move(file.bytes));
    for (ShowSound& jingle : ShowJingles())
        sound.Add("datas/sound/" + jingle.name + ".wav", std::move(jingle.bytes));
    for (ShowFile& file : ShowMenuSkinPictures())
        menus.Add(file.path, std::move(file.bytes));
    for (ShowSound& effect : ShowChoiceSounds())
        sound.Add("datas/sound/" + effect.name + ".wav", std::move(effect.bytes));
    for (ShowSound& effect : ShowMenuSounds())
        sound.Add("datas/sound/" + effect.name + ".wav", std::move(effect.bytes));
    for (ShowFile& file : ShowInventoryPictures())
        menus.Add(file.path, std::move(file.bytes));
    for (ShowFile& file : ShowCreditsPictures())
        menus.Add(file.path, std::move(file.bytes));
    for (ShowSound& effect : ShowInventorySounds())
        sound.Add("datas/sound/" + effect.name + ".wav", std::move(effect.bytes));
    // The characters, and level 11's animated objects and global trajectories.
    ArchiveContent persos;
    AddModelContent(gens, persos, level11, trajects);

    ArchiveContent books;
    BookFiles bookFiles = BuildBookFiles();
    for (ShowFile& file : bookFiles.gens)
        gens.Add(file.path, std::move(file.bytes));
    for (ShowFile& file : bookFiles.books)
        books.Add(file.path, std::move(file.bytes));
    for (ShowSound& effect : bookFiles.sounds)
        sound.Add("datas/sound/" + effect.name + ".wav", std::move(effect.bytes));
    // BuildShow itself writes nothing to the output before this line, so an error while gathering
    // content leaves the files of an earlier build alone. The last argument asks for a .str beside
    // the .gtz.
    WriteArchive(datas, "Books", books, true);
    WriteArchive(datas, "Level11", level11, false);
    WriteArchive(datas, "Level12", level12, false);
    WriteArchive(datas, "persos", persos, true);
    WriteArchive(datas, "objects", objects, false);
    WriteArchive(datas, "Trajects", trajects, false);
    WriteArchive(datas, "Gens", gens, false);
    WriteArchive(datas, "sound", sound, true);
    WriteArchive(datas, "Us", voices, true);
    ArchiveContent texts;
    for (ShowFile& file : BuildTextFiles(DefaultTextList()))
        texts.Add(file.path, std::move(file.bytes));
    WriteArchive(datas, "UsTxt", texts, false);
    WriteArchive(datas, "Menus", menus, false);

    // A missing font is found only here, with the archives already written.
    CopyFonts(options, datas);

    std::error_code error;
    // Made up front, as the tracks below are written straight into it.
    fs::create_directories(options.output / SHOW_CD_FOLDER / "Music", error);
    if (error)
        throw std::runtime_error((options.output / SHOW_CD_FOLDER).string() + ": cannot create the folder");
    for (const ShowTrack& track : ShowCdTracks()) {
        char name[32];
        std::snprintf(name, sizeof name, "Track%02d.wav", track.number);
        const fs::path path = options.output / SHOW_CD_FOLDER / "Music" / name;
        if (!platform::WriteWav(path, track.samples, 2, track.rate,
                                track.adpcm ? platform::WavEncoding::ImaAdpcm : platform::WavEncoding::Pcm16))
            throw std::runtime_error(path.string() + ": cannot write");
    }

    // The movies: the intro of each language, the generic movie and the three logos.
    const std::vector<std::string> languages = {"Us"};
    // Filled in by WriteSampleMovies when it fails and passed on as the text of the exception.
    std::string movieError;
    if (!Zarngen::WriteSampleMovies(options.output / SHOW_CD_FOLDER, languages, &movieError))
        throw std::runtime_error(movieError);
}

} // namespace BraskShow
