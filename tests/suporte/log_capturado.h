#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

// Collects every debug-console line written while it lives, from any thread, with the thread that
// wrote it (and keeps them off the console).
class LogCapturado
{
public:
    LogCapturado()
    {
        atual() = this;
        m_anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &texto) {
            if (LogCapturado *log = atual()) {
                QMutexLocker trava(&log->m_trava);
                log->m_linhas.append(texto);
                log->m_threads.append(QThread::currentThread());
            }
        });
    }
    ~LogCapturado()
    {
        qInstallMessageHandler(m_anterior);
        atual() = nullptr;
    }
    LogCapturado(const LogCapturado &) = delete;
    LogCapturado &operator=(const LogCapturado &) = delete;

    const QStringList &linhas() const { return m_linhas; }
    QString tudo() const { return m_linhas.join(QLatin1Char('\n')); }
    // The thread that wrote the first line with that text; null when none did.
    QThread *threadDe(const QString &linha) const
    {
        QMutexLocker trava(&m_trava);
        const qsizetype i = m_linhas.indexOf(linha);
        return i < 0 ? nullptr : m_threads.at(i);
    }

private:
    static LogCapturado *&atual()
    {
        static LogCapturado *log = nullptr;
        return log;
    }
    mutable QMutex m_trava;
    QStringList m_linhas;
    QList<QThread *> m_threads;
    QtMessageHandler m_anterior = nullptr;
};
