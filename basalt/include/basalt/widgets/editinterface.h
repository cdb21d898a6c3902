#pragma once

#include "basalt/uiexport.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QLabel;
class QObject;
class QWidget;

namespace tavro {

class IConnection;

// Base of the editor objects that generated dialogs (report parameters, definitions) lay out:
// one caption label and one input control per editor. The virtual operations stand in their
// fixed slot order; editors replace the ones they need and take the rest from here.
//
// What the base does:
//  - EditEnter: selects the whole text of the control (or of its line edit), so typing
//    replaces a preset value. Editors bind it to their control's focus with bindEnter().
//  - SetFieldSize / SetProperty / SetConnection / SetValue keep what they are given;
//    GetProperty, GetValue and the dictionary getters read it back.
//  - SetControlName keeps the name; SetEnabled and SetFocus act on GetControl().
//  - GetValueChoices, GetIDField, GetDescribeField and GetVMatchDictionary read the properties
//    "ValueChoices" (a list, or a text of entries separated by ";" or line breaks),
//    "IDField", "DescribeField" and "VMatchDictionary". Property names ignore letter case.
//  - Field maps pair a property of the editor with a dataset field, in the order added.
//
// Editors do not own their label and control: the parent widget given at creation does.
class BASALT_EXPORT TEditInterface {
public:
    TEditInterface();
    TEditInterface(const TEditInterface &) = delete;
    TEditInterface &operator=(const TEditInterface &) = delete;

    virtual void EditEnter(QObject *sender);
    virtual void SetFieldSize(int size);
    virtual QLabel *GetLabel();
    virtual QWidget *GetControl();
    virtual void SetValue(const QString &value);
    virtual void SetProperty(const QString &name, const QVariant &value);
    virtual void SetControlName(const QString &name);
    virtual void SetEnabled(bool enabled);
    virtual void SetFocus();
    virtual QString GetValue();
    virtual QVariant GetProperty(const QString &name);
    virtual void SetConnection(IConnection *connection);
    virtual QString GetControlType();
    virtual QStringList GetValueChoices();
    virtual QString GetIDField();
    virtual QString GetDescribeField();
    virtual QString GetVMatchDictionary();
    virtual int GetFmCount();
    virtual QString GetFieldMapProperty(int index);
    virtual QString GetFieldMapField(int index);
    virtual void AddFieldMap(const QString &property, const QString &field);

    // Declared after the operations so that they keep their slots.
    virtual ~TEditInterface();

    // The caption the editor stands for (a parameter's caption, a field's title).
    void SetRefName(const QString &name) { m_refName = name; }
    int GetFieldSize() const { return m_fieldSize; }
    // The value format of the editor ("yyyy-MM-dd", "HH:mm", "YYYY-MM", ...).
    void SetFormat(const QString &format);
    QString GetFormat() const { return m_format; }
    IConnection *GetConnection() const { return m_connection; }

protected:
    // Calls EditEnter(control) whenever control receives the keyboard focus.
    void bindEnter(QWidget *control);
    // Called by SetFormat so that an editor can pass the format to its control.
    virtual void FormatChanged() {}

private:
    QString m_refName;
    QString m_controlName;
    QString m_format;
    QString m_value;
    int m_fieldSize = 0;
    IConnection *m_connection = nullptr;
    QList<QPair<QString, QVariant>> m_properties;
    QList<QPair<QString, QString>> m_fieldMaps;
    QPointer<QObject> m_enterFilter;
};

} // namespace tavro
