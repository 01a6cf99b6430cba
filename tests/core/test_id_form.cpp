// The one form in which ids are compared.
#include "core/id_form.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvu;

TEST(IdNormalForm, Values) {
    struct Case {
        ordered_json id;
        const char* form;
    };
    const Case cases[] = {
        {200, "200"},
        {"200", "200"},
        {200.0, "200"},
        {"200.0", "200"},
        {"200.", "200"},
        {" 200.00 ", "200"},
        {" 205 ", "205"},
        {"\t205\n", "205"},
        {0, "0"},
        {"0.0", "0"},
        {"007", "007"},         // leading zeros are text of their own
        {"200.5", "200.5"},     // a fraction is no integral decimal
        {200.5, "200.5"},
        {"200.0.0", "200.0.0"},
        {".0", ".0"},
        {"-3.0", "-3.0"},       // signs stay text
        {"1e3", "1e3"},
        {" abc ", "abc"},
        {"٣.0", "٣.0"},           // only ASCII digits
        {18446744073709551615ull, "18446744073709551615"},
        {1e20, "1e+20"},
        {std::numeric_limits<double>::infinity(), ""},
        {"", ""},
        {"   ", ""},
        {nullptr, ""},
        {true, ""},
        {ordered_json::array({200}), ""},
        {ordered_json::object(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(id_normal_form(c.id), QString::fromUtf8(c.form)) << c.id.dump();
        if (c.id.is_string()) {
            EXPECT_EQ(id_normal_form(QString::fromStdString(c.id.get<std::string>())), QString::fromUtf8(c.form));
        }
    }
}
