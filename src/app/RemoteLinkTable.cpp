#include "RemoteLinkTable.h"

#include "ResolverCheck.h"
#include "TableEdit.h"
#include "TableLine.h"
#include "TextLineList.h"
#include "WebSpace.h"

#include <QStringList>
#include <utility>

namespace kurz {

namespace {

// The codes of the lines between the start and the end that both tables share: the entries a
// change made, altered or removed.
QStringList changedCodes(const QStringList& before, const QStringList& after) {
    qsizetype start = 0;
    while (start < before.size() && start < after.size() && before[start] == after[start]) {
        ++start;
    }
    qsizetype endBefore = before.size();
    qsizetype endAfter = after.size();
    while (endBefore > start && endAfter > start && before[endBefore - 1] == after[endAfter - 1]) {
        --endBefore;
        --endAfter;
    }
    QStringList codes;
    for (const auto& [lines, end] : {std::pair{&before, endBefore}, std::pair{&after, endAfter}}) {
        for (qsizetype i = start; i < end; ++i) {
            if (const std::optional<QString> code = ParseTableCode(lines->at(i))) {
                codes.append(*code);
            }
        }
    }
    codes.removeDuplicates();
    return codes;
}

} // namespace

RemoteLinkTable::RemoteLinkTable(RemoteMaker makeRemote, TableChangeOptions options,
                                 TrustAsker askTrust, Verifier verify)
    : m_makeRemote(std::move(makeRemote)), m_options(std::move(options)),
      m_askTrust(std::move(askTrust)), m_verify(std::move(verify)) {
    m_options.cancelled = m_cancelled;
}

RemoteHooks RemoteLinkTable::hooks() const {
    RemoteHooks hooks;
    hooks.cancelled = m_cancelled;
    if (m_askTrust) {
        hooks.askTrust = [askTrust = m_askTrust,
                          cancelled = m_cancelled](const TrustQuestion& question) {
            return askTrust(question, cancelled);
        };
    }
    return hooks;
}

void RemoteLinkTable::cancel() {
    *m_cancelled = true;
}

QByteArray RemoteLinkTable::download(const std::function<void(qint64, qint64)>& progress) {
    RemoteHooks withProgress = hooks();
    withProgress.progress = progress;
    const std::unique_ptr<Remote> remote = m_makeRemote(std::move(withProgress));
    const RemoteConnection connection(*remote);
    remote->connect();
    return remote->download(m_options.tableName);
}

void RemoteLinkTable::change(const std::function<void(const QByteArray&, TextLineList&)>& edit) {
    // The table before and after the edit of the try that went up (the last one).
    TextLineList before;
    TextLineList after;
    {
        const std::unique_ptr<Remote> remote = m_makeRemote(hooks());
        ChangeRemoteTable(
            *remote,
            [&](const QByteArray& bytes, TextLineList& table) {
                before = table;
                edit(bytes, table);
                after = table;
            },
            TableChangeEvents{}, m_options);
    }
    if (!m_verify) {
        return;
    }
    for (const QString& code : changedCodes(before.lines(), after.lines())) {
        m_verify(code, EntryLink(after, code), hooks());
    }
}

std::function<std::unique_ptr<LinkTable>()>
RemoteLinkTableOpener(const WebSpaceServices& services, const LinkTableSetup& setup,
                      RemoteLinkTable::TrustAsker askTrust) {
    // After a change, the resolver is asked for the short link, as after a publish.
    RemoteLinkTable::Verifier verify;
    if (setup.checkRedirect) {
        verify = [base = setup.baseAddress, requestWeb = services.requestWeb,
                  optionsFile = setup.optionsFile](const QString& code,
                                                   const std::optional<QString>& link,
                                                   const RemoteHooks& hooks) {
            if (const std::optional<QString> fault =
                    ResolverFault(base, code, link, [&](const QString& address) {
                        return requestWeb(address, hooks);
                    })) {
                throw ResolverFaultError(ResolverWarning(*fault, optionsFile));
            }
        };
    }
    const TableChangeOptions options =
        ChangeOptionsFor(services, setup.iniPath, setup.login, setup.tableName);
    return [login = setup.login, makeRemote = services.makeRemote, options,
            askTrust = std::move(askTrust), verify]() -> std::unique_ptr<LinkTable> {
        return std::make_unique<RemoteLinkTable>(
            [login, makeRemote](RemoteHooks hooks) { return makeRemote(login, std::move(hooks)); },
            options, askTrust, verify);
    };
}

} // namespace kurz
