#include "MobiBook.h"

#include <mobi.h>

#include <QFile>

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace {

// Takes a string libmobi allocated for the caller.
QString TakeString(char *text)
{
    if (!text)
        return {};
    QString result = QString::fromUtf8(text).trimmed();
    std::free(text);
    return result;
}

// A PalmDB file whose type and creator say Mobipocket: a Kindle book,
// whatever else is wrong with it. The stream is left at its start.
bool HasKindleSignature(std::FILE *file)
{
    char header[68];
    const bool signature = std::fread(header, 1, sizeof header, file) == sizeof header
        && std::memcmp(header + 60, "BOOKMOBI", 8) == 0;
    std::rewind(file);
    return signature;
}

QString NumberedName(const char *stem, size_t uid, const char *extension)
{
    return QString::asprintf("%s%05zu.%s", stem, uid, extension);
}

bool IsImage(MOBIFiletype type)
{
    return type == T_JPG || type == T_GIF || type == T_PNG || type == T_BMP;
}

} // namespace

MobiBook::MobiBook() = default;

MobiBook::~MobiBook()
{
    FreeBook();
}

// A damaged contents index costs the book only its table of contents; a
// hybrid whose KF8 part cannot be read still has its MOBI 6 part. What was
// given up is told in Damage().
bool MobiBook::Load(const QString &path)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    // fopen opens a folder too: only what reads as a file is a book.
    struct stat status{};
    if (!file || fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
        if (file)
            std::fclose(file);
        loadError = Error::Unreadable;
        return false;
    }
    bool loaded = false;
    if (status.st_size == 0)
        loadError = Error::Empty;
    else
        loaded = Load(file);
    std::fclose(file);
    return loaded;
}

bool MobiBook::Load(std::FILE *file)
{
    if (!LoadFile(file, true))
        return false;
    const bool hybrid = mobi_is_hybrid(data);
    if (ParseWithOrWithoutContents() || loadError == Error::Encrypted)
        return loadError == Error::None;
    if (!hybrid || !LoadFile(file, false) || !ParseWithOrWithoutContents()) {
        damage.clear();
        loadError = Error::Damaged;
        return false;
    }
    damage.prepend(QStringLiteral("its KF8 part is damaged: converted from its MOBI 6 part"));
    return true;
}

bool MobiBook::LoadFile(std::FILE *file, bool kf8)
{
    FreeBook();
    std::rewind(file);
    const bool kindleSignature = HasKindleSignature(file);
    data = mobi_init();
    if (!data) {
        loadError = Error::Unreadable;
        return false;
    }
    if (!kf8)
        mobi_parse_kf7(data);
    const MOBI_RET loaded = mobi_load_file(data, file);
    if (loaded != MOBI_SUCCESS) {
        if (loaded == MOBI_FILE_ENCRYPTED)
            loadError = Error::Encrypted;
        else if (kindleSignature || loaded == MOBI_DATA_CORRUPT)
            loadError = Error::Damaged;
        else
            loadError = Error::NotKindle;
        return false;
    }
    if (!data->rh || !data->rec) {
        loadError = kindleSignature ? Error::Damaged : Error::NotKindle;
        return false;
    }
    if (mobi_is_encrypted(data)) {
        loadError = Error::Encrypted;
        return false;
    }
    loadError = Error::None;
    return true;
}

bool MobiBook::ParseWithOrWithoutContents()
{
    if (Parse(true))
        return true;
    if (loadError == Error::Encrypted || !Parse(false))
        return false;
    damage.append(QStringLiteral("its table of contents is damaged and was left out"));
    return true;
}

bool MobiBook::Parse(bool withContents)
{
    if (rawml)
        mobi_free_rawml(rawml);
    rawml = mobi_init_rawml(data);
    if (!rawml) {
        loadError = Error::Damaged;
        return false;
    }
    const MOBI_RET parsed = mobi_parse_rawml_opt(rawml, data, withContents, false, true);
    if (parsed == MOBI_SUCCESS && rawml->markup) {
        loadError = Error::None;
        return true;
    }
    loadError = parsed == MOBI_FILE_ENCRYPTED ? Error::Encrypted : Error::Damaged;
    return false;
}

void MobiBook::FreeBook()
{
    if (rawml)
        mobi_free_rawml(rawml);
    rawml = nullptr;
    if (data)
        mobi_free(data);
    data = nullptr;
}

QString MobiBook::Message(Error error)
{
    switch (error) {
    case Error::None:
        return {};
    case Error::NotKindle:
        return QStringLiteral("not a Kindle book");
    case Error::Encrypted:
        return QStringLiteral("the book is protected by DRM");
    case Error::Damaged:
        return QStringLiteral("the file is damaged");
    case Error::Unreadable:
        return QStringLiteral("the file cannot be read");
    case Error::Empty:
        return QStringLiteral("empty file");
    }
    return {};
}

QString MobiBook::Title() const
{
    return TakeString(mobi_meta_get_title(data));
}

QStringList MobiBook::Authors() const
{
    return ExthStrings(EXTH_AUTHOR);
}

QString MobiBook::PublishingDate() const
{
    return ExthString(EXTH_PUBLISHINGDATE);
}

QString MobiBook::Language() const
{
    return TakeString(mobi_meta_get_language(data));
}

QString MobiBook::Description() const
{
    return ExthString(EXTH_DESCRIPTION);
}

QStringList MobiBook::Subjects() const
{
    return ExthStrings(EXTH_SUBJECT);
}

QString MobiBook::Publisher() const
{
    return ExthString(EXTH_PUBLISHER);
}

QString MobiBook::Isbn() const
{
    return ExthString(EXTH_ISBN);
}

QString MobiBook::ExthString(int tag) const
{
    const QStringList values = ExthStrings(tag);
    return values.isEmpty() ? QString() : values.first();
}

QStringList MobiBook::ExthStrings(int tag) const
{
    QStringList values;
    MOBIExthHeader *start = nullptr;
    for (MOBIExthHeader *record = mobi_next_exthrecord_by_tag(data, MOBIExthTag(tag), &start); record;
         record = mobi_next_exthrecord_by_tag(data, MOBIExthTag(tag), &start)) {
        const QString value = TakeString(
            mobi_decode_exthstring(data, static_cast<const unsigned char *>(record->data), record->size));
        if (!value.isEmpty())
            values.append(value);
        if (!start)
            break;
    }
    return values;
}

std::vector<MobiBook::File> MobiBook::HtmlParts() const
{
    std::vector<File> parts;
    for (const MOBIPart *part = rawml->markup; part; part = part->next) {
        if (part->type == T_HTML && part->data)
            parts.push_back({NumberedName("part", part->uid, "html"),
                             QByteArray(reinterpret_cast<const char *>(part->data), qsizetype(part->size))});
    }
    return parts;
}

std::vector<MobiBook::File> MobiBook::Flows() const
{
    std::vector<File> flows;
    for (const MOBIPart *part = rawml->flow; part; part = part->next) {
        if (part->uid == 0 || !part->data || (part->type != T_CSS && part->type != T_SVG))
            continue;
        const MOBIFileMeta meta = mobi_get_filemeta_by_type(part->type);
        flows.push_back({NumberedName("flow", part->uid, meta.extension),
                         QByteArray(reinterpret_cast<const char *>(part->data), qsizetype(part->size))});
    }
    return flows;
}

std::vector<MobiBook::File> MobiBook::Resources() const
{
    std::vector<File> resources;
    for (const MOBIPart *part = rawml->resources; part; part = part->next) {
        if (!part->data || !(IsImage(part->type) || part->type == T_OTF || part->type == T_TTF))
            continue;
        const MOBIFileMeta meta = mobi_get_filemeta_by_type(part->type);
        resources.push_back({NumberedName("resource", part->uid, meta.extension),
                             QByteArray(reinterpret_cast<const char *>(part->data), qsizetype(part->size))});
    }
    return resources;
}

QByteArray MobiBook::Ncx() const
{
    for (const MOBIPart *part = rawml->resources; part; part = part->next) {
        if (part->type == T_NCX && part->data)
            return QByteArray(reinterpret_cast<const char *>(part->data), qsizetype(part->size));
    }
    return {};
}

std::optional<QString> MobiBook::CoverFile() const
{
    const MOBIExthHeader *record = mobi_get_exthrecord_by_tag(data, EXTH_COVEROFFSET);
    if (!record)
        return std::nullopt;
    const uint32_t offset = mobi_decode_exthvalue(static_cast<const unsigned char *>(record->data), record->size);
    if (offset == MOBI_NOTSET)
        return std::nullopt;
    const MOBIPart *part = mobi_get_resource_by_uid(rawml, offset);
    if (!part || !part->data || !IsImage(part->type))
        return std::nullopt;
    return NumberedName("resource", part->uid, mobi_get_filemeta_by_type(part->type).extension);
}
