#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects every debug-console line written while it lives (and keeps them off the console).
class LogCapturado
{
public:
    LogCapturado()
    {
        linhasAtuais() = &m_linhas;
        m_anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &texto) {
            if (linhasAtuais())
                linhasAtuais()->append(texto);
        });
    }
    ~LogCapturado()
    {
        qInstallMessageHandler(m_anterior);
        linhasAtuais() = nullptr;
    }
    LogCapturado(const LogCapturado &) = delete;
    LogCapturado &operator=(const LogCapturado &) = delete;

    const QStringList &linhas() const { return m_linhas; }
    QString tudo() const { return m_linhas.join(QLatin1Char('\n')); }

private:
    static QStringList *&linhasAtuais()
    {
        static QStringList *atuais = nullptr;
        return atuais;
    }
    QStringList m_linhas;
    QtMessageHandler m_anterior = nullptr;
};
