// The files screen's state.
#pragma once

#include "kit/cubit.h"

#include <memory>
#include <variant>

class FilesRepository;

struct FilesLoading {
    bool operator==(const FilesLoading &) const = default;
};

using FilesState = std::variant<FilesLoading>;

class FilesCubit : public kit::Cubit<FilesState> {
public:
    explicit FilesCubit(std::shared_ptr<FilesRepository> filesRepository)
        : kit::Cubit<FilesState>(FilesLoading{}), filesRepository_(std::move(filesRepository))
    {}

private:
    std::shared_ptr<FilesRepository> filesRepository_;
};
