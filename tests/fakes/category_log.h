#pragma once
// The lines one logging category writes while an object of this class lives, in order.
#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class CategoryLog {
public:
    // filterRules, when given, are in force while the object lives (to see info lines, say).
    explicit CategoryLog(const char* category, const QString& filterRules = {})
        : filtered_(!filterRules.isEmpty()) {
        lines().clear();
        watched() = category;
        if (filtered_)
            QLoggingCategory::setFilterRules(filterRules);
        previous_ = qInstallMessageHandler(&CategoryLog::note);
    }
    ~CategoryLog() {
        qInstallMessageHandler(previous_);
        if (filtered_)
            QLoggingCategory::setFilterRules(QString());
    }
    CategoryLog(const CategoryLog&) = delete;
    CategoryLog& operator=(const CategoryLog&) = delete;
    static QStringList& lines() {
        static QStringList all;
        return all;
    }

private:
    static QByteArray& watched() {
        static QByteArray name;
        return name;
    }
    static void note(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (watched() == context.category)
            lines().append(text);
    }
    bool filtered_;
    QtMessageHandler previous_ = nullptr;
};
