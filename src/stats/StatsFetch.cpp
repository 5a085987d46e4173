#include "StatsFetch.h"

#include "StatsErrors.h"

#include <QRegularExpression>
#include <cstring>
#include <exception>
#include <thread>

namespace kurz {

namespace {

// How long after its month's end a log may still take a click that was on its way.
constexpr int LateClickSeconds = 3600;
// A piece of a log at least this long is counted in two halves on two threads; a shorter one
// costs less than starting a thread.
constexpr std::size_t SplitBytes = 256 * 1024;

// Rolls an update back unless it was committed.
class UpdateGuard {
  public:
    explicit UpdateGuard(StatsStore& store) : m_store(store) { m_store.beginUpdate(); }
    ~UpdateGuard() {
        if (!m_done) {
            m_store.rollbackUpdate();
        }
    }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;
    void commit(const StatsTally& tally, const std::vector<LogState>& logs) {
        m_done = true; // a failed commit rolls back itself
        m_store.commitUpdate(tally, logs);
    }

  private:
    StatsStore& m_store;
    bool m_done = false;
};

// The first moment (UTC) after the month of "YYYY-MM.log".
QDateTime monthEnd(const QString& name) {
    const QDate first(name.left(4).toInt(), name.mid(5, 2).toInt(), 1);
    return QDateTime(first.addMonths(1), QTime(0, 0), Qt::UTC);
}

} // namespace

StatsFetch::StatsFetch(StatsStore& store, StatsSource& source, StatsFetchOptions options)
    : m_store(store), m_source(source), m_options(std::move(options)) {}

QStringList StatsFetch::monthLogNames(const QStringList& names) {
    static const QRegularExpression month(QStringLiteral("^[0-9]{4}-(0[1-9]|1[0-2])\\.log$"));
    QStringList logs;
    for (const QString& name : names) {
        if (month.match(name).hasMatch() && name.left(4).toInt() > 0) {
            logs.append(name);
        }
    }
    logs.sort();
    logs.removeDuplicates();
    return logs;
}

StatsFetchResult StatsFetch::run() {
    checkCancel();
    const QStringList logs = monthLogNames(m_source.monthLogs());
    UpdateGuard update(m_store);
    const QHash<QString, LogState> known = m_store.logStates();
    QStringList open;
    for (const QString& name : logs) {
        if (!known.value(name).finished) {
            open.append(name);
        }
    }
    std::vector<LogState> read;
    for (int i = 0; i < open.size(); ++i) {
        report(i, int(open.size()));
        checkCancel();
        LogState state = known.value(open[i]);
        state.name = open[i];
        const qint64 skippedBefore = m_tally.skipped();
        readLog(state, isOver(open[i], logs));
        state.skipped += m_tally.skipped() - skippedBefore;
        read.push_back(state);
    }
    checkCancel();
    update.commit(m_tally, read);
    m_result.logsRead = int(read.size());
    m_result.records = m_tally.records();
    m_result.skipped = m_tally.skipped();
    report(int(open.size()), int(open.size()));
    return m_result;
}

void StatsFetch::readLog(LogState& state, bool monthOver) {
    const qint64 overlap = std::min<qint64>(StatsStore::TailBytes, state.readBytes);
    qint64 base = state.readBytes - overlap;
    std::optional<QByteArray> data = read(state.name, base);
    qsizetype from = qsizetype(overlap);
    if (!data || data->size() < overlap || !data->startsWith(state.tail)) {
        // A new log under the old name: count it from its start.
        if (base > 0) {
            data = read(state.name, 0);
        }
        base = 0;
        from = 0;
    }
    if (!data) {
        return; // gone since it was listed
    }
    qsizetype end = countLines(*data, from);
    if (monthOver && end < data->size()) {
        m_tally.addSkipped(1); // the log takes no more: its last piece stays half a line
        end = data->size();
    }
    if (monthOver) {
        state.finished = true;
    }
    state.readBytes = base + end;
    const qsizetype tail = std::min<qsizetype>(StatsStore::TailBytes, qsizetype(state.readBytes));
    state.tail = data->mid(end - tail, tail);
}

std::optional<QByteArray> StatsFetch::read(const QString& name, qint64 offset) {
    std::optional<QByteArray> data = m_source.readFrom(name, offset);
    if (data) {
        m_result.bytesRead += data->size();
    }
    return data;
}

// Counts the whole lines of data from position from on, a chunk at a time; returns the position
// after the last LF.
qsizetype StatsFetch::countLines(const QByteArray& data, qsizetype from) {
    const qsizetype chunk = std::max<qsizetype>(1, m_options.chunkBytes);
    qsizetype at = from;
    while (at < data.size()) {
        checkCancel();
        qsizetype end = data.size();
        if (end - at > chunk) {
            // Up to the chunk's last LF; a line longer than a chunk up to its own LF.
            qsizetype lf = data.lastIndexOf('\n', at + chunk - 1);
            if (lf < at) {
                lf = data.indexOf('\n', at + chunk);
            }
            end = lf < 0 ? data.size() : lf + 1;
        }
        const qsizetype used =
            countPiece(std::string_view(data.constData() + at, std::size_t(end - at)));
        if (used == 0) {
            break;
        }
        at += used;
    }
    return at;
}

// Counts the whole lines of piece, a big one in two halves on two threads; returns the bytes
// they take.
qsizetype StatsFetch::countPiece(std::string_view piece) {
    const std::size_t middle =
        piece.size() >= SplitBytes ? piece.find('\n', piece.size() / 2) : std::string_view::npos;
    if (middle == std::string_view::npos) {
        return m_tally.addLines(piece);
    }
    const std::string_view first = piece.substr(0, middle + 1);
    StatsTally side;                // a few days of a log: small, and gone once added
    std::exception_ptr sideFailure; // out of memory on the second thread, thrown here
    qsizetype used = 0;
    {
        const std::jthread counting([&side, &sideFailure, first] {
            try {
                side.addLines(first);
            } catch (...) {
                sideFailure = std::current_exception();
            }
        });
        used = m_tally.addLines(piece.substr(middle + 1));
    }
    if (sideFailure) {
        std::rethrow_exception(sideFailure);
    }
    m_tally.add(side);
    return qsizetype(first.size()) + used;
}

bool StatsFetch::isOver(const QString& name, const QStringList& logs) const {
    return logs.last() != name && m_options.now.toUTC() >= monthEnd(name).addSecs(LateClickSeconds);
}

void StatsFetch::checkCancel() const {
    if (m_options.cancelled && m_options.cancelled->load()) {
        throw StatsCancelled();
    }
}

void StatsFetch::report(int done, int total) const {
    if (m_options.progress) {
        m_options.progress({done, total, m_result.bytesRead});
    }
}

} // namespace kurz
