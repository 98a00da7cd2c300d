// The calendar screen's state.
#pragma once

#include "kit/cubit.h"

#include <memory>
#include <variant>

class CalendarRepository;

struct CalendarLoading {
    bool operator==(const CalendarLoading &) const = default;
};

using CalendarState = std::variant<CalendarLoading>;

class CalendarCubit : public kit::Cubit<CalendarState> {
public:
    explicit CalendarCubit(std::shared_ptr<CalendarRepository> calendarRepository)
        : kit::Cubit<CalendarState>(CalendarLoading{}), calendarRepository_(std::move(calendarRepository))
    {}

private:
    std::shared_ptr<CalendarRepository> calendarRepository_;
};
