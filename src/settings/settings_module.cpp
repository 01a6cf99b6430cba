// settings module
