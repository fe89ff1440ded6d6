#include "base/Error.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

// The words for each code, in the order of ErrorCode. They follow the name of
// the file, as in "/…/part3.html: the disk is full".
const char *const kMessages[] = {
    "no error",
    "the disk is full",
    "no such file or folder",
    "permission denied",
    "cannot be opened",
    "cannot be read",
    "cannot be written",
    "not well-formed XML",
    "already exists",
    "not a regular file",
    "out of memory",
    "not a page structure file",
};
static_assert(std::size(kMessages) == std::size_t(ErrorCode::BadStructure) + 1, "one message per code");

// The system errors whose codes say more than the file's own error kind.
constexpr int kTellingErrnos[] = {ENOSPC, EDQUOT, EFBIG, ENOENT, ENOTDIR, EACCES, EPERM, ENOMEM};

// A file keeps only the text of the system error it met. Qt words a few
// errors itself and takes the C library's text for the others.
bool TextOfErrno(const QString &text, int errnum)
{
    return text == qt_error_string(errnum) || text == QString::fromLocal8Bit(std::strerror(errnum));
}

ErrorCode CodeOfKind(QFileDevice::FileError kind)
{
    switch (kind) {
    case QFileDevice::NoError:
        return ErrorCode::Success;
    case QFileDevice::OpenError:
        return ErrorCode::OpenFailed;
    case QFileDevice::ReadError:
        return ErrorCode::ReadFailed;
    case QFileDevice::PermissionsError:
        return ErrorCode::AccessDenied;
    default:
        return ErrorCode::WriteFailed;
    }
}

} // namespace

Error::Error(ErrorCode code, QString detail)
    : code(code)
    , detail(std::move(detail))
{
}

Error Error::FromFile(const QFileDevice &file)
{
    const ErrorCode kind = CodeOfKind(file.error());
    if (kind == ErrorCode::Success)
        return {};
    const QString text = file.errorString();
    for (const int errnum : kTellingErrnos) {
        if (TextOfErrno(text, errnum))
            return FromErrno(errnum, file.fileName(), kind);
    }
    return Error(kind, file.fileName());
}

Error Error::FromErrno(int errnum, QString detail, ErrorCode otherwise)
{
    switch (errnum) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Error(ErrorCode::DiskFull, std::move(detail));
    case ENOENT:
    case ENOTDIR:
        return Error(ErrorCode::FileMissing, std::move(detail));
    case EACCES:
    case EPERM:
        return Error(ErrorCode::AccessDenied, std::move(detail));
    case ENOMEM:
        return Error(ErrorCode::OutOfMemory, std::move(detail));
    case EEXIST:
        return Error(ErrorCode::Exists, std::move(detail));
    default:
        return Error(otherwise, std::move(detail));
    }
}

QString Error::Message() const
{
    return detail.isEmpty() ? Describe(code) : detail + QStringLiteral(": ") + Describe(code);
}

QString Error::Describe(ErrorCode code)
{
    return QString::fromLatin1(kMessages[std::size_t(code)]);
}
