#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

class JobControl;

// The conversion of one book, which the batch runner calls on its worker for
// each job of a run.
class BookConverter
{
public:
    virtual ~BookConverter() = default;

    // Converts one file; true when the result exists at the output path. The
    // job reports progress, stop requests and failure reasons, and runs tools.
    virtual bool Convert(const QString &source, const QString &output, JobControl &job) = 0;
    // Receives each chunk of output an external tool writes while the job's RunTool waits for it.
    virtual void OnToolOutput(QByteArrayView chunk) = 0;
};

// Makes a new converter of one book, for each further job converted at the same time.
using ConverterFactory = std::function<std::unique_ptr<BookConverter>()>;
