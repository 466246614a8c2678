// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

#pragma once

#include <QByteArray>
#include <QTest>

// A case that this machine cannot try (no mount namespace, no FUSE, no tool, not root) is
// skipped with a mark that CTest reads, so that the whole test shows as skipped rather than
// passed. Where every case must run (VARNEL_TESTS_OBLIGATOIRES=1, as CI sets), it fails instead.
// Cases that concern another system alone (Windows' sharing modes on Linux) stay plain QSKIPs.
#define NOT_RUN_HERE(reason)                                                                       \
    do {                                                                                           \
        if (qgetenv("VARNEL_TESTS_OBLIGATOIRES") == "1")                                           \
            QFAIL("this machine must run every case, and cannot run this one: " reason);           \
        QSKIP("[not run here] " reason);                                                           \
    } while (false)

// The same for a reason known only as the case runs, such as the Debian package it needs that
// this machine's release lacks: a QString.
#define NOT_RUN_HERE_BECAUSE(reason)                                                               \
    do {                                                                                           \
        const QByteArray notRunWhy = (reason).toUtf8();                                            \
        if (qgetenv("VARNEL_TESTS_OBLIGATOIRES") == "1")                                           \
            QFAIL(("this machine must run every case, and cannot run this one: " + notRunWhy)      \
                      .constData());                                                               \
        QSKIP(("[not run here] " + notRunWhy).constData());                                        \
    } while (false)
