#pragma once

#include <QString>

class QFileDevice;

// What went wrong in a stage of the conversion that runs inside the program.
// Message() turns a code into words through one table.
enum class ErrorCode {
    Success,      // nothing went wrong
    DiskFull,     // the disk, the user's quota or the file-size limit takes no more bytes
    FileMissing,  // the file, or a folder on its path, does not exist
    AccessDenied, // the file or its folder may not be read or written
    OpenFailed,   // the file cannot be opened, for another reason
    ReadFailed,   // reading the file stopped part way
    WriteFailed,  // writing or closing the file failed, for another reason than room
    BadXml,       // the file is not well-formed XML
    Exists,       // a file of that name is there already and may not be replaced
    NotRegular,   // the path names a folder, a pipe, a device or a socket, not a file
    OutOfMemory,  // memory ran out while the file was worked on
    BadStructure, // the file is not a page structure the extraction wrote
};

// The result of an in-process stage: a code, and the file it concerns.
class [[nodiscard]] Error
{
public:
    // Success.
    Error() = default;
    Error(ErrorCode code, QString detail);

    // What a failed open, read, write or close of the file left behind in it;
    // Success when the file reports no error.
    static Error FromFile(const QFileDevice &file);
    // The error of a system call that set errno on the path; otherwise is the
    // code for an errno that none of the codes names.
    static Error FromErrno(int errnum, QString detail, ErrorCode otherwise);

    bool Failed() const { return code != ErrorCode::Success; }
    // "<file>: <what went wrong>", or the words alone when there is no file.
    QString Message() const;
    // The words for a code, from the message table.
    static QString Describe(ErrorCode code);

    bool operator==(const Error &other) const = default;

    ErrorCode code = ErrorCode::Success;
    // The file concerned.
    QString detail;
};
