#pragma once

#include "support/registry_test.h"
#include "test_folders.h"

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

// The base of a controller test: application folders of its own for the whole run, and an
// empty service registry and preferences before every case. A test that needs more before a
// case declares its own init() and calls resetRegistry() first.
class ControllerFixture : public QObject
{
    Q_OBJECT

protected:
    QTemporaryDir m_dir;

    void useOwnFolders()
    {
        QVERIFY(m_dir.isValid());
        useTemporaryAppFolders(m_dir);
    }

    static void resetRegistry()
    {
        kiosktest::registry().reset();
        kiosktest::prefs().clear();
    }

private slots:
    void initTestCase() { useOwnFolders(); }
    void init() { resetRegistry(); }
};
