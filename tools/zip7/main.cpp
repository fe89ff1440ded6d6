// A small ZIP writer that stands in for 7-Zip in the packaging step. It takes
// the one call the program makes, `7z a -tzip ARCHIVE MEMBER...`, and writes an
// archive that is a valid EPUB container: a member named "mimetype" goes first
// and is stored, everything else is deflated.

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view mimetypeName = "mimetype";

int Usage()
{
    std::fputs("usage: 7z a -tzip ARCHIVE MEMBER...\n"
               "Writes a new ZIP archive holding each MEMBER (a file, or a folder with "
               "everything in it) at its top, \"mimetype\" first and stored.\n",
               stderr);
    return 2;
}

int Fail(const std::string &message)
{
    std::fprintf(stderr, "7z: %s\n", message.c_str());
    return 1;
}

// One entry to write: its path on disk and its name inside the archive.
struct Entry
{
    fs::path source;
    std::string name;
    bool folder = false;
};

// The folder's entries below `name`, folders before their contents, in name
// order so that the same folder always gives the same archive.
bool CollectFolder(const fs::path &folder, const std::string &name, std::vector<Entry> &entries)
{
    std::error_code error;
    std::vector<fs::directory_entry> children;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        children.push_back(*it);
    if (error)
        return false;
    std::sort(children.begin(), children.end(),
              [](const auto &a, const auto &b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry &child : children) {
        const std::string childName = name + "/" + child.path().filename().string();
        if (child.is_directory(error)) {
            entries.push_back({child.path(), childName, true});
            if (!CollectFolder(child.path(), childName, entries))
                return false;
        } else if (child.is_regular_file(error)) {
            entries.push_back({child.path(), childName, false});
        }
    }
    return true;
}

bool AddEntry(zip_t *archive, const Entry &entry)
{
    if (entry.folder)
        return zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
    zip_source_t *source = zip_source_file(archive, entry.source.c_str(), 0, -1);
    if (!source)
        return false;
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    const zip_int32_t method = entry.name == mimetypeName ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    return zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5 || std::string_view(argv[1]) != "a" || std::string_view(argv[2]) != "-tzip")
        return Usage();
    const fs::path archivePath = argv[3];

    std::vector<Entry> entries;
    for (int i = 4; i < argc; ++i) {
        fs::path member = fs::path(argv[i]);
        if (!member.has_filename())
            member = member.parent_path();
        std::error_code error;
        const std::string name = member.filename().string();
        if (fs::is_directory(member, error)) {
            entries.push_back({member, name, true});
            if (!CollectFolder(member, name, entries))
                return Fail("cannot read the folder " + member.string());
        } else if (fs::is_regular_file(member, error)) {
            entries.push_back({member, name, false});
        } else {
            return Fail("no such file or folder: " + member.string());
        }
    }
    std::stable_partition(entries.begin(), entries.end(),
                          [](const Entry &entry) { return !entry.folder && entry.name == mimetypeName; });

    int errorCode = 0;
    zip_t *archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!archive)
        return Fail("cannot create " + archivePath.string());
    for (const Entry &entry : entries) {
        if (!AddEntry(archive, entry)) {
            const std::string reason = zip_strerror(archive);
            zip_discard(archive);
            return Fail("cannot add " + entry.source.string() + ": " + reason);
        }
    }
    if (zip_close(archive) != 0) {
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        std::error_code ignored;
        fs::remove(archivePath, ignored);
        return Fail("cannot write " + archivePath.string() + ": " + reason);
    }
    return 0;
}
