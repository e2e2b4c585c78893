#!/usr/bin/python3
"""Opens a check report in headless Chromium and tells what the browser sees.

    report_browser.py REPORT_DIR PROFILE_DIR

Loads REPORT_DIR/index.html through WebDriver (Debian's chromedriver), each
thumbnail scrolled into view until it has loaded, then ticks the filter.
Prints one JSON object:
  console: the browser's console messages of level SEVERE or WARNING
  title: the page's title
  cards: [{name, verdict, shown, image}] in page order, before the filter;
    image is the src of the card's image, or null
  images: [{src, width, height}] every image on the page, at its natural size
  filtered: the cards with the filter ticked
  count_text: what the page says it shows, with the filter ticked
  unfiltered: the names shown once the filter is unticked again
"""
import json
import pathlib
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait


def cards(driver):
    found = []
    for card in driver.find_elements(By.CLASS_NAME, "card"):
        images = card.find_elements(By.TAG_NAME, "img")
        found.append({
            "name": card.find_element(By.TAG_NAME, "h2").text,
            "verdict": card.find_element(By.CLASS_NAME, "verdict").text.lower(),
            "shown": card.is_displayed(),
            "image": images[0].get_attribute("src") if images else None,
        })
    return found


def main():
    page = pathlib.Path(sys.argv[1]).resolve() / "index.html"
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--window-size=1280,900",
                     "--user-data-dir=" + str(pathlib.Path(sys.argv[2]).resolve())):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.set_page_load_timeout(60)
        driver.set_script_timeout(30)
        driver.get(page.as_uri())
        seen = {"title": driver.title, "cards": cards(driver)}
        for image in driver.find_elements(By.TAG_NAME, "img"):
            driver.execute_script("arguments[0].scrollIntoView()", image)
            WebDriverWait(driver, 30).until(
                lambda _: driver.execute_script("return arguments[0].complete", image))
        seen["images"] = [
            {"src": image.get_attribute("src"),
             "width": driver.execute_script("return arguments[0].naturalWidth", image),
             "height": driver.execute_script("return arguments[0].naturalHeight", image)}
            for image in driver.find_elements(By.TAG_NAME, "img")
        ]
        driver.execute_script("window.scrollTo(0, 0)")
        box = driver.find_element(By.ID, "only-damaged")
        box.click()
        seen["filtered"] = cards(driver)
        seen["count_text"] = driver.find_element(By.ID, "shown").text
        box.click()
        seen["unfiltered"] = [card["name"] for card in cards(driver) if card["shown"]]
        seen["checksums"] = {
            card.find_element(By.TAG_NAME, "h2").text:
                card.find_element(By.CLASS_NAME, "checksum").get_attribute("title")
            for card in driver.find_elements(By.CLASS_NAME, "card")
            if card.find_elements(By.CLASS_NAME, "checksum")
        }
        Select(driver.find_element(By.ID, "only-code")).select_by_value("data.cut-short")
        seen["one_code"] = [card["name"] for card in cards(driver) if card["shown"]]
        seen["console"] = [
            entry["message"] for entry in driver.get_log("browser")
            if entry["level"] in ("SEVERE", "WARNING")
        ]
    finally:
        driver.quit()
    print(json.dumps(seen))


main()
