#pragma once

#include <QByteArray>
#include <functional>

namespace kurz {

class TextLineList;

// The remote link table as the link list reaches it. Each call opens its own connection, blocks
// until done and throws a KurzError with a German message; the list runs it off the UI thread.
class LinkTable {
  public:
    virtual ~LinkTable() = default;

    // The table's bytes, downloaded once. progress reports bytes done and the total (-1 where
    // unknown) on the calling thread.
    virtual QByteArray download(const std::function<void(qint64 done, qint64 total)>& progress) = 0;

    // Downloads the table, lets edit change it, and uploads it. edit gets the downloaded bytes
    // and the table loaded from them; it may throw a KurzError to refuse, and then nothing is
    // uploaded.
    virtual void
    change(const std::function<void(const QByteArray& bytes, TextLineList& table)>& edit) = 0;

    // Asks a running download or change to stop soon, from any thread (the list closes). A change
    // stopped this way leaves the old whole table or the new whole one. The default lets it run
    // to its end.
    virtual void cancel() {}
};

} // namespace kurz
