// Any double and any float through the number texts: the five-decimal text must read back within
// half a unit of its last decimal, and the title text within its seven significant digits.
#include "contour/NumberText.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

double readBack(const QString& text)
{
    QString plain = text.trimmed();
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        std::abort();
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(double) + sizeof(float))
        return 0;
    double x = 0;
    float y = 0;
    std::memcpy(&x, data, sizeof x);
    std::memcpy(&y, data + sizeof x, sizeof y);

    static const QRegularExpression fixed(u"^-?[0-9]+\\.[0-9]{5}$"_qs);
    static const QLocale french(QLocale::French, QLocale::France);
    const QString xText = contour::remp_virg_point(contour::fiveDecimals(x, french));
    const QString yText = contour::remp_virg_point(contour::fiveDecimals(y, french));
    const QString title = contour::NumText(y);
    // Beyond 1e300 the 15-digit text of a double may round past the largest double; files hold
    // nothing near that (the reader refuses beyond single precision).
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e300)
        return 0;

    if (!fixed.match(xText).hasMatch() || !fixed.match(yText).hasMatch())
        std::abort();
    if (std::fabs(readBack(xText) - x) > 0.000005 + std::fabs(x) * 1e-14)
        std::abort();
    if (std::fabs(readBack(yText) - double(y)) > 0.000005 + std::fabs(double(y)) * 1e-6)
        std::abort();
    if ((title[0] == u'-') != (y < 0) || title.contains(u','))
        std::abort();
    if (std::fabs(readBack(title) - double(y)) > std::fabs(double(y)) * 6e-7)
        std::abort();
    return 0;
}
