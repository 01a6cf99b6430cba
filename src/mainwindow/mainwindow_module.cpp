// mainwindow module
