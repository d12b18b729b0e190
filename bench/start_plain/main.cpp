// The plainest program that does what the till does before its login window
// is up: open the database file, run one query, show a dialog. The start-up
// benchmark measures the till against it.
//
//   bench_start_plain <database file>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open())
        return 1;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT UserID, UserName FROM Users ORDER BY UserID"));
    QStringList names;
    while (q.next())
        names << q.value(1).toString();
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(names.join(QLatin1Char('\n'))));
    dialog.show();
    return QApplication::exec();
}
