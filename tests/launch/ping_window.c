// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Varnel entier authors

// Asks a window whether it answers, as desktops do before they offer to end a program that does
// not: a _NET_WM_PING every 10 ms for the given seconds, each waited for up to 60 s.
// Usage: ping_window WINDOW_ID SECONDS
// Prints "PINGS WORST_MS UNANSWERED".

#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: ping_window WINDOW_ID SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "ping_window: no display\n");
        return 2;
    }
    const Window window = strtoul(argv[1], NULL, 0);
    const double seconds = atof(argv[2]);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer is sent to the root window.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    const double start = now();
    double worst = 0;
    long pings = 0, unanswered = 0;
    for (unsigned long stamp = 1; now() - start < seconds; ++stamp, ++pings) {
        XEvent event = {0};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)ping;
        event.xclient.data.l[1] = (long)stamp;
        event.xclient.data.l[2] = (long)window;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        const double sent = now();
        int answered = 0;
        while (!answered && now() - sent < 60) {
            while (XPending(display)) {
                XEvent reply;
                XNextEvent(display, &reply);
                answered = answered ||
                           (reply.type == ClientMessage && (Atom)reply.xclient.data.l[0] == ping &&
                            (unsigned long)reply.xclient.data.l[1] == stamp);
            }
            if (!answered) {
                struct pollfd wait = {ConnectionNumber(display), POLLIN, 0};
                poll(&wait, 1, 1);
            }
        }
        const double took = now() - sent;
        unanswered += !answered;
        worst = took > worst ? took : worst;
        const struct timespec pause = {0, 10000000};
        nanosleep(&pause, NULL);
    }
    printf("%ld %.0f %ld\n", pings, worst * 1000, unanswered);
    XCloseDisplay(display);
    return 0;
}
