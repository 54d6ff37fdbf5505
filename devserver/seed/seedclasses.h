#pragma once

// The classes a new data folder starts with, as class text (classtext.h): the system classes
// the studio and the compiler rely on, a small demo application for the USER namespace, and the
// template classes New Class starts from, with the templates that name them.

#include <QByteArray>
#include <QList>

namespace devserver::seed {

QByteArray systemClasses();
QByteArray demoClasses();
// A designed form of the demo application: its design as form text in DesignDefinition.
QByteArray demoFormClasses();
QByteArray templateClasses();

// A class template as the studio keeps it in ^%ZTLTemplate(Name, "ClassName"|"Description"|
// "NameSpace").
struct TemplateEntry
{
    QByteArray Name;
    QByteArray ClassName;
    QByteArray Description;
};
QList<TemplateEntry> classTemplates();

} // namespace devserver::seed
